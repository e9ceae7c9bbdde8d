#!/usr/bin/env bash
# Measures the six voicings on the built processor and draws their portraits:
# docs/portraits/portraits.json (every figure), overview.png and one picture per voicing,
# and the voicings' table in README.md and the render tool's manual page.
# The files come out the same on every run; commit them after a change to the signal path
# (the portraits test fails until then). Usage: portraits.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out="$root/docs/portraits"

mkdir -p "$out"
cmake --build "$build" --target ferrovox-portrait
"$build/tools/ferrovox-portrait" "$out/portraits.json"
# Debian's Python, which has Debian's matplotlib.
/usr/bin/python3 "$root/tools/portrait/plot_portraits.py" "$out/portraits.json" "$out"
/usr/bin/python3 "$root/tools/portrait/write_tables.py" "$out/portraits.json" "$root/README.md" "$root/packaging/ferrovox-render.1"
echo "portraits in $out"
