"""Puts a WAV file on track "T" of a session, as an import would: the headless Lua
interpreter has no import call. Usage: add_region.py SESSION_FILE WAV_NAME FRAMES CHANNELS
(the file must already lie in the session's audiofiles folder)."""
import sys
import xml.etree.ElementTree as ET

session_file, wav_name, frames, channels = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
tree = ET.parse(session_file)
session = tree.getroot()

next_id = int(session.get("id-counter")) + 1
source_ids = [str(next_id + channel) for channel in range(channels)]
session.set("id-counter", str(next_id + 10))

# One source per channel of the file; an origin would make both read channel 0.
sources = session.find("Sources")
for channel, source_id in enumerate(source_ids):
    ET.SubElement(sources, "Source", {
        "name": wav_name, "type": "audio", "flags": "", "id": source_id,
        "captured-for": "", "channel": str(channel), "origin": "", "gain": "1"})


def region(region_id, whole_file):
    attributes = {
        "name": wav_name.rsplit(".", 1)[0], "id": str(region_id), "type": "audio",
        "start": "0", "length": frames, "position": "0", "whole-file": whole_file,
        "muted": "0", "opaque": "1", "locked": "0", "automatic": "0", "import": "1",
        "external": "0", "hidden": "0", "scale-amplitude": "1", "envelope-active": "0",
        "default-fade-in": "0", "default-fade-out": "0", "fade-in-active": "0",
        "fade-out-active": "0", "channels": str(channels), "layering-index": "0"}
    for channel, source_id in enumerate(source_ids):
        attributes["source-%d" % channel] = source_id
        attributes["master-source-%d" % channel] = source_id
    return attributes


ET.SubElement(session.find("Regions"), "Region", region(next_id + 2, "1"))
playlist = next(p for p in session.iter("Playlist") if p.get("name") == "T")
ET.SubElement(playlist, "Region", region(next_id + 3, "0"))

tree.write(session_file, encoding="UTF-8", xml_declaration=True)
