"""Prints what an Ardour session file stores for Ferrovox, one value a line:
  param ID VALUE    the plug-in's own saved state (plain values)
  control ID VALUE  Ardour's stored control values (VST3 only; normalised)
  port ID VALUE     the values Ardour writes back into a VST3 on load (normalised)
and, with --check, that Ardour's values are the plug-in's own.
Usage: session_state.py SESSION_FILE [--check]"""
import base64
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET

# Plain ranges and skews of the parameters, kept apart from the plug-in's own table.
RANGES = {
    "drive": (-24, 24, 1), "trim": (-24, 24, 1), "substeps": (1, 8, 1), "N1": (50, 5000, 1),
    "N2": (50, 5000, 1), "R1": (0, 10, 1), "R2": (0, 10, 1), "Lsig1": (0, 0.005, 0.4),
    "Lsig2": (0, 0.005, 0.4), "RL": (10, 100000, 1), "Ac": (0.000001, 0.001, 0.3), "lc": (0.02, 0.5, 1),
    "Ms": (10000, 2000000, 0.3), "a_ja": (1, 1000, 0.3), "k_ja": (1, 2000, 0.3), "c_rev": (0, 1, 1),
    "alpha": (0, 0.005, 0.3), "preset": (0, 5, 1), "power": (0, 1, 1), "oversampling": (0, 3, 1),
}
VST3_TITLES = {
    "Preset": "preset", "Power": "power", "Drive (dB)": "drive", "Output Trim (dB)": "trim",
    "Substeps": "substeps", "N1": "N1", "N2": "N2", "R1 (ohm)": "R1", "R2 (ohm)": "R2",
    "L\u03c31 (H)": "Lsig1", "L\u03c32 (H)": "Lsig2", "RL (ohm)": "RL", "Core Area (m^2)": "Ac",
    "Path Length (m)": "lc", "Ms (A/m)": "Ms", "a (A/m)": "a_ja", "k (A/m)": "k_ja",
    "c (rev frac)": "c_rev", "alpha": "alpha", "Oversampling": "oversampling",
}
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64(text):
    """JUCE's own encoding: "size." then six bits a character, lowest bits first."""
    size, _, data = text.partition(".")
    out = bytearray(int(size))
    for i, char in enumerate(data):
        value = JUCE_BASE64.index(char)
        for bit in range(6):
            position = i * 6 + bit
            if position // 8 < len(out) and (value >> bit) & 1:
                out[position // 8] |= 1 << (position % 8)
    return bytes(out)


def parameters_in(block):
    """The PARAM values of the XML inside a saved block ("VC2!", length, text)."""
    start = block.index(b"VC2!")
    length = struct.unpack_from("<I", block, start + 4)[0]
    root = ET.fromstring(block[start + 8:start + 8 + length].decode("utf-8"))
    return {p.get("id"): float(p.get("value")) for p in root.iter("PARAM")}


def normalised(parameter_id, plain):
    low, high, skew = RANGES[parameter_id]
    return ((plain - low) / (high - low)) ** skew


def main():
    session_file = sys.argv[1]
    processor = next(p for p in ET.parse(session_file).getroot().iter("Processor") if p.get("name") == "Ferrovox")
    lines = []
    vst3 = processor.find("vst3")

    if vst3 is not None:
        params = parameters_in(base64.b64decode(vst3.find("chunk").text))
        controls = {VST3_TITLES[c.get("name")]: float(c.get("value"))
                    for c in processor.findall("Controllable") if c.get("name") in VST3_TITLES}
        order = sorted(((int(c.get("parameter")), VST3_TITLES[c.get("name")])
                        for c in processor.findall("Controllable") if c.get("name") in VST3_TITLES))
        ports = {pid: float(port.get("value")) for (_, pid), port in zip(order, vst3.findall("Port"))}
        lines += ["control %s %.6f" % item for item in sorted(controls.items())]
        lines += ["port %s %.6f" % item for item in sorted(ports.items())]
    else:
        state_dir = processor.find("lv2").get("state-dir")
        ttl = open(os.path.join(os.path.dirname(session_file), "plugins", processor.get("id"), state_dir, "state.ttl")).read()
        params = parameters_in(juce_base64(re.search(r':StateString> "([^"]+)"', ttl).group(1)))
        controls, ports = {}, {}

    params.setdefault("oversampling", 0.0)  # a block saved at 1x leaves the choice out
    lines += ["param %s %.9g" % item for item in sorted(params.items())]
    print("\n".join(lines))

    if "--check" in sys.argv:
        stale = ["%s %s: Ardour %.6f, plug-in %.6f" % (kind, pid, value, normalised(pid, params[pid]))
                 for kind, values in (("control", controls), ("port", ports))
                 for pid, value in values.items() if abs(value - normalised(pid, params[pid])) > 1e-5]
        if stale:
            sys.exit("Ardour holds values the plug-in does not:\n  " + "\n  ".join(stale))


main()
