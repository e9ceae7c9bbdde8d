#!/usr/bin/python3
"""Writes the voicings' table from the portrait data into the README and the render
tool's manual page, between the marker lines that hold it there.

    write_tables.py DATA.json README.md MANUAL_PAGE
"""
import json
import sys

COLUMNS = ["voicing", "gain at 1 kHz", "-3 dB points (44.1 kHz)", "high -3 dB at 96 kHz", "THD at -18 / -6 dBFS",
           "H2 / H3 at -6 dBFS", "DC offset", "drive adds no gain past"]
# The same, short enough for a terminal.
SHORT_COLUMNS = ["voicing", "gain, 1 kHz", "-3 dB, 44.1 kHz", "top, 96 kHz", "THD, -18/-6", "H2/H3, -6",
                 "DC", "drive limit"]


def rows(voicings):
    for v in voicings:
        s = v["summary"]
        yield [v["name"],
               "%+.1f dB" % s["gainAt1kDb"],
               "%.0f Hz - %.1f kHz" % (s["lowCornerHz"], s["highCornerHz"] / 1000),
               "%.1f kHz" % (s["highCornerHz96k"] / 1000),
               "%.2f %% / %.1f %%" % (s["thdPercentAtMinus18"], s["thdPercentAtMinus6"]),
               "%.0f / %.0f dBc" % (s["h2Dbc"], s["h3Dbc"]),
               "%.0f dBFS" % s["dcOffsetDbfs"],
               "%+.0f dB" % s["driveWhereGainStopsDb"]]


def markdown(voicings):
    lines = ["| " + " | ".join(COLUMNS) + " |", "|" + "---|" * len(COLUMNS)]
    for r in rows(voicings):
        name = "[%s](docs/portraits/%s.png)" % (r[0], r[0].lower().replace(" ", "-"))
        lines.append("| " + " | ".join([name] + r[1:]) + " |")
    return lines


def roff(voicings):
    """The same columns as two tables, so that each fits a terminal's 80 columns."""
    escape = lambda text: text.replace("-", "\\-")
    lines = []
    for columns in [[0, 1, 2, 3], [0, 4, 5, 6, 7]]:
        lines += [".TS", "tab(;);", " ".join("l" for _ in columns) + ".", ";".join(escape(SHORT_COLUMNS[c]) for c in columns), "_"]
        lines += [";".join(escape(r[c]) for c in columns) for r in rows(voicings)]
        lines += [".TE", ".PP"]
    return lines[:-1]


def replace_between(path, begin, end, new_lines):
    with open(path) as f:
        text = f.read().split("\n")
    first, last = text.index(begin), text.index(end)
    text[first + 1:last] = new_lines
    with open(path, "w") as f:
        f.write("\n".join(text))


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: write_tables.py DATA.json README.md MANUAL_PAGE")
    with open(sys.argv[1]) as f:
        voicings = json.load(f)["voicings"]
    replace_between(sys.argv[2], "<!-- voicings table: written by scripts/portraits.sh -->", "<!-- end of voicings table -->",
                    markdown(voicings))
    replace_between(sys.argv[3], ".\\\" voicings table: written by scripts/portraits.sh", ".\\\" end of voicings table",
                    roff(voicings))


if __name__ == "__main__":
    main()
