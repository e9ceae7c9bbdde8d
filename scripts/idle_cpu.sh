#!/usr/bin/env bash
# Measures what an open Standalone window costs: the app's CPU time over a stretch of
# seconds in a virtual X display, as a percentage of one core, and its resident memory.
# First untouched, then, as a control that the measurement sees the window's work, while a
# voicing is clicked twice a second. Usage: idle_cpu.sh STANDALONE_APP [SECONDS] [DESKTOP_SCALE]
set -euo pipefail
app=$1
seconds=${2:-20}
scale=${3:-1}

if [ -z "${FERROVOX_IN_XVFB:-}" ]; then
    export FERROVOX_IN_XVFB=1
    exec xvfb-run -a -s "-screen 0 $((1100 * scale))x$((800 * scale))x24" \
        "$(dirname "$0")/desktop_at_scale.sh" "$scale" "$0" "$app" "$seconds" "$scale"
fi

# A private home. No audio device: a null one would spin its callback and hide the window's cost.
home=$(mktemp -d)
HOME=$home XDG_CONFIG_HOME=$home/.config "$app" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -rf "$home"' EXIT

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
report() { awk -v t=$(($3 - $2)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" -v what="$1" -v scale="$scale" \
               'BEGIN { printf "%s window at desktop scale %d: %.2f %% of a core over %d s\n", what, scale, 100 * t / hz / s, s }'; }

sleep 5 # the window opens and settles
before=$(ticks)
sleep "$seconds"
report idle "$before" "$(ticks)"
echo "resident memory of the open window at desktop scale $scale: $(awk '/VmRSS/ { printf "%.1f MiB", $2 / 1024 }' "/proc/$pid/status")"

window=$(xdotool search --name "^Ferrovox$" | head -n 1)
xdotool windowmove "$window" 0 0
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
before=$(ticks)
for tick in $(seq $((seconds * 2))); do
    # "Line Iron" and "DI" in turn (the editor is the bottom of the window, 1 unit in).
    x=$(( X + scale * (tick % 2 == 0 ? 78 : 447) )) y=$(( Y + HEIGHT - scale * (500 + 1 - 88) ))
    xdotool mousemove "$x" "$y" click 1
    sleep 0.5
done
report changing "$before" "$(ticks)"
