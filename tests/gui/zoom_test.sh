#!/usr/bin/env bash
# The window's zoom in the real Standalone app, in virtual X displays:
# - a right-click opens the zoom menu; choosing 200 % with the keyboard doubles the window
#   and is kept in the user's settings file, so the next start opens at 200 %;
# - on a small screen scaled 2x (1600 x 1000 pixels, so 800 x 500 units), the window shrinks
#   to fit and its title bar stays on the screen.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
app="$build/plugin/Ferrovox_artefacts/Release/Standalone/Ferrovox"

if [ -z "${FERROVOX_IN_XVFB:-}" ]; then
    export FERROVOX_IN_XVFB=1
    failures=0
    xvfb-run -a -s "-screen 0 2200x1600x24" "$0" "$build" menu || failures=$((failures + 1))
    xvfb-run -a -s "-screen 0 1600x1000x24" "$root/scripts/desktop_at_scale.sh" 2 "$0" "$build" fit || failures=$((failures + 1))
    echo "zoom: $failures failed"
    exit $failures
fi

home=$(mktemp -d)
trap 'kill $app_pid 2>/dev/null || true; rm -rf "$home"' EXIT
settings="$home/.config/ferrovox/window.settings"
failures=0

check() { # description, command...
    local what=$1; shift
    if ! "$@"; then echo "FAIL: $what"; failures=$((failures + 1)); fi
}

start() { # waits for the window and reads its geometry into X, Y, WIDTH, HEIGHT
    HOME=$home XDG_CONFIG_HOME=$home/.config "$app" >/dev/null 2>&1 &
    app_pid=$!
    window=""
    for _ in $(seq 50); do
        window=$(xdotool search --name "^Ferrovox$" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
        sleep 0.2
    done
    sleep 2
    eval "$(xdotool getwindowgeometry --shell "$window")"
}

stop() { kill $app_pid; wait $app_pid 2>/dev/null; }

case $2 in
menu)
    start
    check "the window opens at 100 % (780 wide inside its border), not $WIDTH" test "$WIDTH" -eq 782
    xdotool windowmove "$window" 0 0
    sleep 0.5
    xdotool mousemove 400 80 click 3   # the top bar, beside the vents
    sleep 0.8
    xdotool key Down Down Down Down Return
    sleep 1.5
    eval "$(xdotool getwindowgeometry --shell "$window")"
    check "200 % doubles the window, not $WIDTH wide" test "$WIDTH" -eq 1562
    check "the settings file keeps 200 %" grep -qx "zoom=200" "$settings"
    stop
    start
    check "the next start opens at 200 %, not $WIDTH wide" test "$WIDTH" -eq 1562
    stop
    ;;
fit)
    start
    check "the window fits the screen: ${WIDTH}x$HEIGHT at $X,$Y" \
        test "$X" -ge 0 -a "$Y" -ge 0 -a $((X + WIDTH)) -le 1600 -a $((Y + HEIGHT)) -le 1000
    check "the fitted zoom is not kept" test ! -e "$settings"
    stop
    ;;
esac
exit $failures
