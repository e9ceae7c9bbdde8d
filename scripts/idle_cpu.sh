#!/usr/bin/env bash
# Measures what an open, untouched Standalone window costs: the app's CPU time over a
# stretch of seconds in a virtual X display, as a percentage of one core.
# Usage: idle_cpu.sh STANDALONE_APP [SECONDS]
set -euo pipefail
app=$1
seconds=${2:-20}

if [ -z "${FERROVOX_IN_XVFB:-}" ]; then
    export FERROVOX_IN_XVFB=1
    exec xvfb-run -a -s "-screen 0 1100x800x24" "$0" "$app" "$seconds"
fi

# A private home. No audio device: a null one would spin its callback and hide the window's cost.
home=$(mktemp -d)
HOME=$home "$app" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -rf "$home"' EXIT

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
sleep 5 # the window opens and settles
before=$(ticks)
sleep "$seconds"
after=$(ticks)
awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
    'BEGIN { printf "idle window: %.2f %% of a core over %d s\n", 100 * t / hz / s, s }'
