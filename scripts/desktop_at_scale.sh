#!/usr/bin/env bash
# Runs a command on a desktop scaled SCALE times, as a user's high-resolution screen is:
# a window manager and a settings daemon that announce the scale (Xft/DPI and GDK's window
# scaling factor) in the current X display. Usage: desktop_at_scale.sh SCALE COMMAND...
set -euo pipefail
scale=$1
shift
[ "$scale" = 1 ] && exec "$@"

dir=$(mktemp -d)
printf 'Xft/DPI %d\nGdk/WindowScalingFactor %d\n' $((98304 * scale)) "$scale" > "$dir/xsettingsd.conf"
xsettingsd -c "$dir/xsettingsd.conf" >/dev/null 2>&1 &
settings_pid=$!
openbox >/dev/null 2>&1 &
wm_pid=$!
trap 'kill $settings_pid $wm_pid 2>/dev/null || true; rm -rf "$dir"' EXIT
sleep 1
"$@"
