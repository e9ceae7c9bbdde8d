#!/usr/bin/python3
"""Draws the voicings' portraits from the data ferrovox-portrait writes.

    plot_portraits.py DATA.json OUT_FOLDER

Writes OUT_FOLDER/overview.png (the six voicings on common axes) and one portrait per
voicing (OUT_FOLDER/<voicing>.png). The pictures come out the same on every run: the
font is fixed, and no date, version or path goes into the files.
"""
import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

plt.rcParams.update({
    "font.family": "DejaVu Sans",
    "font.size": 9,
    "axes.grid": True,
    "grid.alpha": 0.3,
    "figure.dpi": 100,
})

# One colour per voicing, the same in every picture.
COLOURS = ["#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b"]
PNG = {"Software": None}


def file_name(name):
    return name.lower().replace(" ", "-") + ".png"


def response_axes(ax, title):
    ax.set_xscale("log")
    ax.set_xlim(10, 22000)
    ax.set_xlabel("frequency (Hz)")
    ax.set_ylabel("gain (dB)")
    ax.set_title(title)


def thd_axes(ax, title):
    ax.set_yscale("log")
    ax.set_xlabel("input level (dBFS, 1 kHz sine)")
    ax.set_ylabel("THD (%)")
    ax.set_title(title)


def portrait(voicing, colour, out_folder):
    s = voicing["summary"]
    fig, axes = plt.subplots(2, 3, figsize=(13, 7.5))
    fig.suptitle(voicing["name"], fontsize=14, fontweight="bold", color=colour)

    ax = axes[0][0]
    for r, style in zip(voicing["responses"], ["-", "--", ":", "-."]):
        label = "%g kHz, %dx" % (r["sampleRate"] / 1000, r["factor"])
        ax.plot(r["hz"], r["db"], style, color=colour, label=label)
    response_axes(ax, "small-signal response (-50 dBFS tones)")
    ax.legend(loc="lower center")

    ax = axes[0][1]
    orders = list(range(2, 11))
    width = 0.38
    ax.bar([o - width / 2 for o in orders], [max(v, -140) + 140 for v in voicing["harmonicsDbcAtMinus18"]],
           width, bottom=-140, color=colour, alpha=0.45, label="-18 dBFS")
    ax.bar([o + width / 2 for o in orders], [max(v, -140) + 140 for v in voicing["harmonicsDbcAtMinus6"]],
           width, bottom=-140, color=colour, label="-6 dBFS")
    ax.set_xticks(orders, ["H%d" % o for o in orders])
    ax.set_ylim(-140, 0)
    ax.set_ylabel("level (dBc)")
    ax.set_title("harmonics of a 1 kHz sine")
    ax.legend()

    ax = axes[0][2]
    for key, style, label in [("thdAtDrive0", "-", "drive 0 dB"), ("thdAtDrive12", "--", "drive +12 dB")]:
        ax.plot(voicing[key]["levelDb"], voicing[key]["percent"], style, color=colour, label=label)
    thd_axes(ax, "THD against level")
    ax.legend()

    ax = axes[1][0]
    ax.plot(voicing["transfer"]["in"], voicing["transfer"]["out"], color=colour)
    ax.set_xlabel("input")
    ax.set_ylabel("output")
    ax.set_title("transfer, one cycle of 50 Hz at -6 dBFS")
    ax.set_aspect("equal", adjustable="datalim")

    ax = axes[1][1]
    ax.plot(voicing["brightSpectrum1x"]["hz"], voicing["brightSpectrum1x"]["db"], color="#999999", label="1x")
    ax.plot(voicing["brightSpectrum4x"]["hz"], voicing["brightSpectrum4x"]["db"], color=colour, label="4x")
    ax.set_xscale("log")
    ax.set_xlim(20, 22000)
    ax.set_ylim(-160, 5)
    ax.set_xlabel("frequency (Hz)")
    ax.set_ylabel("level (dB re 1414 Hz)")
    ax.set_title("bright harmonic series, -6 dBFS: aliasing")
    ax.legend(loc="lower left")

    ax = axes[1][2]
    ax.axis("off")
    rows = [
        ("gain at 1 kHz", "%+.1f dB" % s["gainAt1kDb"]),
        ("-3 dB points, 44.1 kHz", "%.0f Hz - %.1f kHz" % (s["lowCornerHz"], s["highCornerHz"] / 1000)),
        ("high -3 dB point, 96 kHz", "%.1f kHz" % (s["highCornerHz96k"] / 1000)),
        ("THD at -18 / -6 dBFS", "%.2f %% / %.1f %%" % (s["thdPercentAtMinus18"], s["thdPercentAtMinus6"])),
        ("H2 / H3 at -6 dBFS", "%.0f / %.0f dBc" % (s["h2Dbc"], s["h3Dbc"])),
        ("DC offset (-6 dBFS sine)", "%.0f dBFS" % s["dcOffsetDbfs"]),
        ("drive adds no more gain at", "%+.0f dB" % s["driveWhereGainStopsDb"]),
    ]
    table = ax.table(cellText=rows, loc="center", cellLoc="left", colWidths=[0.62, 0.38])
    table.scale(1, 1.6)

    fig.tight_layout()
    fig.savefig(out_folder + "/" + file_name(voicing["name"]), metadata=PNG)
    plt.close(fig)


def overview(voicings, out_folder):
    fig, axes = plt.subplots(2, 2, figsize=(12, 8))
    fig.suptitle("The six voicings (44.1 kHz, 1x, drive 0)", fontsize=13, fontweight="bold")

    for v, colour in zip(voicings, COLOURS):
        first = v["responses"][0]
        axes[0][0].plot(first["hz"], first["db"], color=colour, label=v["name"])
        axes[0][1].plot(v["thdAtDrive0"]["levelDb"], v["thdAtDrive0"]["percent"], color=colour, label=v["name"])
        axes[1][1].plot(v["transfer"]["in"], v["transfer"]["out"], color=colour, label=v["name"])
    response_axes(axes[0][0], "small-signal response")
    axes[0][0].legend(loc="lower center", ncol=2)
    thd_axes(axes[0][1], "THD against level")
    axes[0][1].legend(ncol=2)

    ax = axes[1][0]
    width = 0.13
    for i, (v, colour) in enumerate(zip(voicings, COLOURS)):
        levels = v["harmonicsDbcAtMinus6"][:4]
        ax.bar([o + (i - 2.5) * width for o in range(2, 6)], [max(x, -120) + 120 for x in levels], width,
               bottom=-120, color=colour, label=v["name"])
    ax.set_xticks(range(2, 6), ["H2", "H3", "H4", "H5"])
    ax.set_ylim(-120, 0)
    ax.set_ylabel("level (dBc)")
    ax.set_title("harmonics of a 1 kHz sine at -6 dBFS")

    ax = axes[1][1]
    ax.set_xlabel("input")
    ax.set_ylabel("output")
    ax.set_title("transfer, one cycle of 50 Hz at -6 dBFS")

    fig.tight_layout()
    fig.savefig(out_folder + "/overview.png", metadata=PNG)
    plt.close(fig)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: plot_portraits.py DATA.json OUT_FOLDER")
    with open(sys.argv[1]) as f:
        voicings = json.load(f)["voicings"]
    overview(voicings, sys.argv[2])
    for v, colour in zip(voicings, COLOURS):
        portrait(v, colour, sys.argv[2])


if __name__ == "__main__":
    main()
