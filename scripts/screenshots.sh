#!/usr/bin/env bash
# Starts the Standalone app in a virtual X display, clicks through the window like a user
# and saves screenshots of the plug-in editor: docs/window-covered.png, docs/window-open.png,
# docs/window-power-off.png, and the steps in between.
# Usage: screenshots.sh [BUILD_DIR] [OUT_DIR] [DESKTOP_SCALE] [ZOOM_PERCENT]
# At desktop scale 2, or at the window's zoom 200, the screenshots have twice the pixels
# each way (the screen is made large enough).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs}
desktop=${3:-1}
zoom=${4:-100}
scale=$((desktop * zoom / 100))
app="$build/plugin/Ferrovox_artefacts/Release/Standalone/Ferrovox"
layout="$build/tools/ferrovox-window-layout"
[ -x "$layout" ] || { echo "build the ferrovox-window-layout target into $build first"; exit 1; }

if [ -z "${FERROVOX_IN_XVFB:-}" ]; then
    export FERROVOX_IN_XVFB=1
    exec xvfb-run -a -s "-screen 0 $((1100 * scale))x$((800 * scale))x24" \
        "$root/scripts/desktop_at_scale.sh" "$desktop" "$0" "$build" "$out" "$desktop" "$zoom"
fi

mkdir -p "$out"

# A private home: the app's settings stay out of the user's, and ALSA gets a null device
# so the app runs its audio callback (voicings apply at the next processed block).
home=$(mktemp -d)
printf 'pcm.!default {\n    type null\n}\n' > "$home/.asoundrc"
mkdir -p "$home/.config/ferrovox"
echo "zoom=$zoom" > "$home/.config/ferrovox/window.settings"
HOME=$home XDG_CONFIG_HOME=$home/.config "$app" >/dev/null 2>&1 &
app_pid=$!
trap 'kill $app_pid 2>/dev/null || true; rm -rf "$home"' EXIT

window=""
for _ in $(seq 50); do
    window=$(xdotool search --name "^Ferrovox$" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "the Standalone window did not appear"; exit 1; }
xdotool windowmove "$window" 0 0
sleep 1.5

# The editor is the bottom of the window, inside a border of one desktop unit (above it: title and
# notice bars). Positions are in the window's own units, as the layout tool prints them
# (power='43 40', voicing_3, factor_2, knob_drive, value_drive, ...); the screen has `scale`
# pixels for each (whole zooms only).
eval "$(xdotool getwindowgeometry --shell "$window")"
eval "$("$layout")"
editor_w=$((width * scale)) editor_h=$((height * scale))
editor_x=$(( X + (WIDTH - editor_w) / 2 ))
editor_y=$(( Y + HEIGHT - editor_h - desktop ))

shot() { import -window root -crop "${editor_w}x${editor_h}+${editor_x}+${editor_y}" +repage "$out/$1"; }
point() { set -- $1; echo $(( editor_x + $1 * scale )) $(( editor_y + $2 * scale )); }
click() { xdotool mousemove $(point "$1") click 1; sleep 0.4; }

shot window-covered.png
click "$cover"                     # lift the cover
click "$voicing_3"                 # choose "DI"
click "$factor_2"                  # oversampling 4x
sleep 0.3
shot window-open.png
click "$power"                     # power off
shot window-power-off.png
click "$power"                     # power on again
xdotool mousemove $(point "$knob_drive") mousedown 1
for step in $(seq 1 12); do xdotool mousemove_relative -- 0 $((-4 * scale)); sleep 0.02; done
xdotool mouseup 1                  # drag the drive knob up
sleep 0.4
shot window-knob-dragged.png
click "$value_drive"               # the drive knob's value box: type a value
xdotool key ctrl+a type "7.5"
xdotool key Return
sleep 0.4
shot window-value-typed.png
click "$knob_trim"                 # double-click the trim knob: back to its default
xdotool click --repeat 2 --delay 80 1
sleep 0.4
shot window-trim-default.png
click "$close"                     # the close area puts the cover back
shot window-covered-again.png
echo "screenshots in $out"
