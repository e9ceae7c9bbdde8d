#!/usr/bin/env bash
# Clicks through the real Standalone window in a virtual X display, as a user would, and
# checks what changed on screen: the cover lifts and returns, a preset button and a factor
# of the oversampling switch light,
# power off darkens the power symbol and the strip, and dragging a knob changes its value.
set -u
build=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

bash "$(dirname "$0")/../../scripts/screenshots.sh" "$build" "$dir" || { echo "FAIL: screenshots"; exit 1; }

# Pixels that differ between two screenshots inside a region WxH+X+Y.
differ() { compare -metric AE -fuzz 3% -extract "$3" "$dir/$1" "$dir/$2" null: 2>&1 | cut -d' ' -f1; }

check() { # description, command...
    local what=$1; shift
    if ! "$@"; then echo "FAIL: $what"; failures=$((failures + 1)); fi
}

check "the cover lifts: the knob panel changes" test "$(differ window-covered.png window-open.png 760x380+10+115)" -gt 20000
# Knobs moved meanwhile show faintly through the mesh, hence a little difference.
check "the cover returns: the panel is covered again" test "$(differ window-covered.png window-covered-again.png 760x380+10+115)" -lt 20000
check "DI lights" test "$(differ window-covered.png window-open.png 119x36+388+70)" -gt 1000
check "Line Iron goes dark" test "$(differ window-covered.png window-open.png 119x36+19+70)" -gt 1000
check "4x lights" test "$(differ window-covered.png window-open.png 31x23+542+33)" -gt 100
check "1x goes dark" test "$(differ window-covered.png window-open.png 31x23+472+33)" -gt 100
check "power off darkens the symbol" test "$(differ window-open.png window-power-off.png 28x28+29+26)" -gt 300
check "power off darkens the lit preset" test "$(differ window-open.png window-power-off.png 119x36+388+70)" -gt 1000
check "dragging the drive knob changes its value box" test "$(differ window-open.png window-knob-dragged.png 82x24+37+198)" -gt 20

echo "window_clicks: $failures failed"
[ $failures -eq 0 ]
