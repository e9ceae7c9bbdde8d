"""Completes the description that JUCE writes into the LV2 bundle, right after it writes it:
- the scale points of the choices (the voicing, the oversampling factor) carry the
  parameters' plain values (0, 1, 2...), which is what hosts send back when a user picks
  one (JUCE 7 writes normalised values there);
- the plug-in is filed under the class that matches its VST3 category, Distortion;
- an empty maintainer e-mail address is left out (hosts showed the file's own path);
- presets without a name are dropped: the plug-in has no host programs of its own;
- the factory voicings described in the bundle's presets.ttl are listed in its manifest,
  so hosts find them without reading every file.
Safe to run again, and on a bundle that already says some of this itself.
Usage: complete_lv2_metadata.py BUNDLE_DIR"""
import pathlib
import re
import sys

bundle = pathlib.Path(sys.argv[1])


def fail(message):
    sys.exit("complete_lv2_metadata: %s: %s" % (bundle, message))


dsp_file = bundle / "dsp.ttl"
dsp = dsp_file.read_text(encoding="utf-8")

for choice in ("preset", "oversampling"):
    points = re.search(r"plug:%s\n\ta lv2:Parameter ;.*?\] \.\n" % choice, dsp, re.S)
    if points is None:
        fail("no scale points for %s in dsp.ttl" % choice)
    values = iter(range(100))
    numbered = re.sub(r"rdf:value [^ ;]+ ;", lambda _: "rdf:value %d ;" % next(values), points.group(0))
    dsp = dsp.replace(points.group(0), numbered)

if "lv2:DistortionPlugin" not in dsp:
    if dsp.count("\ta lv2:Plugin ;") != 1:
        fail("cannot find the plug-in's class in dsp.ttl")
    dsp = dsp.replace("\ta lv2:Plugin ;", "\ta lv2:Plugin , lv2:DistortionPlugin ;")

dsp = dsp.replace("\t\tfoaf:mbox <> ;\n", "")
dsp_file.write_text(dsp, encoding="utf-8")

manifest_file = bundle / "manifest.ttl"
manifest = manifest_file.read_text(encoding="utf-8")
unnamed = r"\n<[^>\n]*>\n\ta pset:Preset ;\n(?:\t[^\n]*\n)*?\trdfs:label \"\" ;\n(?:\t[^\n]*\n)*?\tstate:state \[[^\]]*\] \.\n"
manifest = re.sub(unnamed, "\n", manifest)

presets = re.findall(r"\n(<[^>\n]+>)\n\ta pset:Preset ;\n\tlv2:appliesTo (<[^>\n]+>) ;\n\trdfs:label (\"[^\"\n]+\") ;",
                     (bundle / "presets.ttl").read_text(encoding="utf-8"))
if len(presets) == 0:
    fail("no presets in presets.ttl")
for uri, plugin, label in presets:
    if uri + "\n" not in manifest:
        manifest += "%s\n\ta pset:Preset ;\n\tlv2:appliesTo %s ;\n\trdfs:label %s ;\n\trdfs:seeAlso <presets.ttl> .\n\n" % (uri, plugin, label)
manifest_file.write_text(manifest, encoding="utf-8")
