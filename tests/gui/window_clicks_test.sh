#!/usr/bin/env bash
# Clicks through the real Standalone window in a virtual X display, as a user would: on a
# plain desktop, on one scaled 2x, and at the window's own zoom of 200 %. Checks what changed
# on screen: the cover lifts and returns, a preset button and a factor of the oversampling
# switch light, power off darkens the power symbol and the strip, a knob follows a drag,
# a value typed into its box and a double-click (its default). At every scale the unlit
# panel and the lit buttons are the artwork's own pixels, unresampled.
set -u
build=$1
resources=$(cd "$(dirname "$0")/../../resources" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

check() { # description, command...
    local what=$1; shift
    if ! "$@"; then echo "FAIL: $what"; failures=$((failures + 1)); fi
}

for case in "1 100" "2 100" "1 200"; do
    read -r desktop zoom <<< "$case"
    scale=$((desktop * zoom / 100))
    shots="$dir/$desktop-$zoom"
    at="on a desktop at scale $desktop, zoom $zoom %:"
    bash "$(dirname "$0")/../../scripts/screenshots.sh" "$build" "$shots" "$desktop" "$zoom" >/dev/null 2>&1 \
        || { echo "FAIL: $at screenshots"; failures=$((failures + 1)); continue; }
    suffix=$([ "$scale" = 1 ] && echo "" || echo "_${scale}x")

    # A region W H X Y in window units, in screen pixels.
    region() { echo "$(($1 * scale))x$(($2 * scale))+$(($3 * scale))+$(($4 * scale))"; }
    # Pixels that differ between two screenshots inside a region.
    differ() { compare -metric AE -fuzz 3% -extract "$(region $3 $4 $5 $6)" "$shots/$1" "$shots/$2" null: 2>&1 | cut -d' ' -f1; }
    # Pixels of a screenshot's region (window units) that differ from a picture's region.
    unlike() { # screenshot, region W H X Y, picture, picture X Y
        convert "$shots/$1" -crop "$(region $2 $3 $4 $5)" +repage "$dir/seen.png"
        convert "$resources/$6$suffix.png" -crop "$(region $2 $3 $7 $8)" +repage -background black -flatten "$dir/drawn.png"
        compare -metric AE "$dir/seen.png" "$dir/drawn.png" null: 2>&1 | cut -d' ' -f1
    }

    check "$at the cover lifts: the knob panel changes" test "$(differ window-covered.png window-open.png 760 380 10 115)" -gt 20000
    # Knobs moved meanwhile show faintly through the mesh, hence a little difference.
    check "$at the cover returns: the panel is covered again" test "$(differ window-covered.png window-covered-again.png 760 380 10 115)" -lt 20000
    check "$at DI lights" test "$(differ window-covered.png window-open.png 119 36 388 70)" -gt 1000
    check "$at Line Iron goes dark" test "$(differ window-covered.png window-open.png 119 36 19 70)" -gt 1000
    check "$at 4x lights" test "$(differ window-covered.png window-open.png 31 23 542 33)" -gt 100
    check "$at 1x goes dark" test "$(differ window-covered.png window-open.png 31 23 472 33)" -gt 100
    check "$at power off darkens the symbol" test "$(differ window-open.png window-power-off.png 28 28 29 26)" -gt 300
    check "$at power off darkens the lit voicing" test "$(differ window-open.png window-power-off.png 119 36 388 70)" -gt 1000
    check "$at dragging the drive knob changes its value box" test "$(differ window-open.png window-knob-dragged.png 82 24 37 198)" -gt 20
    check "$at typing into the drive's value box changes it" test "$(differ window-knob-dragged.png window-value-typed.png 82 24 37 198)" -gt 20
    check "$at a double-click returns the trim knob to its default" test "$(differ window-value-typed.png window-trim-default.png 82 24 161 198)" -gt 20

    check "$at the top bar is the background's pixels" test "$(unlike window-covered.png 380 40 80 18 background 80 18)" -eq 0
    check "$at the lit DI row is the strip's pixels" test "$(unlike window-open.png 741 40 17 68 preset_strip 0 120)" -eq 0
    # The 4x button is still under the mouse (its hover shade); the rest of its row is checked.
    check "$at the 4x row beside the hovered button is the switch's pixels" test "$(unlike window-open.png 66 27 470 31 oversampling_strip 0 54)" -eq 0
    check "$at the lit power button is its picture's pixels" test "$(unlike window-open.png 34 34 26 23 power_lit 0 0)" -eq 0
    check "$at the badge plate is the cover's pixels" test "$(unlike window-covered.png 110 89 618 360 cover 618 249)" -eq 0
done

echo "window_clicks: $failures failed"
[ $failures -eq 0 ]
