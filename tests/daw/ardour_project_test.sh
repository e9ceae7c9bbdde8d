#!/usr/bin/env bash
# A project with Ferrovox in a real DAW (Ardour, headless, "None (Dummy)" backend): insert
# it on a stereo track, choose a voicing, set values of one's own, save; reopen in a new
# process and check that nothing was lost: the values Ardour reads back, the state it
# stores when it saves again, and the audio it bounces, against the render tool.
# Usage: ardour_project_test.sh VST3|LV2 VST3_BUNDLE LV2_BUNDLE RENDER_TOOL
set -euo pipefail
format=$1; vst3_bundle=$2; lv2_bundle=$3; render=$4
here=$(cd "$(dirname "$0")" && pwd)
for tool in ardour7-lua sox python3; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL ($format): $*"; exit 1; }

# A private home: Ardour's settings and plug-in cache stay out of the user's.
export HOME=$work/home DAW_SCRIPTS=$here SESSION_DIR=$work/session
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
# Copies keep their times: a module newer than its cache entry counts as not scanned.
cp -rp "$vst3_bundle" "$HOME/.vst3/"
cp -rp "$lv2_bundle" "$HOME/.lv2/"
# Headless Ardour finds VST3 plug-ins only in the cache that its scanner writes.
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$HOME/.vst3/Ferrovox.vst3"

run_lua() {
    local out=$work/$1.out
    timeout 300 ardour7-lua "$here/$1.lua" >"$out" 2>&1 || { cat "$out"; fail "$1 exited with $?"; }
    if grep -q '^Error' "$out"; then cat "$out"; fail "$1 stopped"; fi
}

# Two seconds of two tones, one per channel, placed on the track as an import would.
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 2 sine 220 sine 330 gain -8
run_lua create_session
cp "$work/in.wav" "$SESSION_DIR/interchange/session/audiofiles/in.wav"
python3 "$here/add_region.py" "$SESSION_DIR/proj.ardour" in.wav 96000

# Saturator, then drive -3 dB, trim -2 dB and N1 800, as each format's controls take them.
if [ "$format" = VST3 ]; then
    export PLUGIN_TYPE=VST3 PLUGIN_ID=ABCDEF019182FAEB4672767846767472 PRESET=1 DRIVE=0.4375 TRIM=0.45833333 N1=0.15151515
else
    export PLUGIN_TYPE=LV2 PLUGIN_ID=https://ferrovox.audio/plugins/ferrovox PRESET=5 DRIVE=-3 TRIM=-2 N1=800
fi
run_lua set_up_plugin
cp "$SESSION_DIR/proj.ardour" "$SESSION_DIR/saved.ardour"

export BOUNCE_SAMPLES=96000
run_lua reopen_session

# What the session stores, when first saved and when saved again after reopening; with
# --check, Ardour's own copies of the values must be the plug-in's.
python3 "$here/session_state.py" "$SESSION_DIR/saved.ardour" --check >"$work/saved.state" || fail "first save"
python3 "$here/session_state.py" "$SESSION_DIR/proj.ardour" --check >"$work/resaved.state" || fail "second save"
for expected in "preset 5" "power 1" "drive -3" "trim -2" "N1 800" "RL 10000"; do
    grep -qx "param $expected" "$work/saved.state" || fail "the saved state lacks $expected"
done
diff "$work/saved.state" "$work/resaved.state" || fail "saving the reopened project changed it"

# Ardour 7.3 keeps no copy of an LV2 plug-in's property values (it neither stores them nor
# follows the plug-in's reports), so only a VST3's values can be read back through it.
if [ "$format" = VST3 ]; then
    diff <(grep '^SAVED' "$work/set_up_plugin.out" | sed 's/^SAVED //' | sort) \
         <(grep '^REOPENED' "$work/reopen_session.out" | sed 's/^REOPENED //' | sort) \
        || fail "Ardour reads back other values than were saved"
fi

# The bounce against the render tool with the same settings; the first 0.2 s are left
# out, where the render tool's values still glide in from the voicing's.
mapfile -t bounced < <(grep '^BOUNCED ' "$work/reopen_session.out" | sed 's/^BOUNCED //')
[ ${#bounced[@]} -eq 2 ] || fail "the bounce did not give two channels"
sox -V1 -M "${bounced[0]}" "${bounced[1]}" "$work/bounced.wav"
"$render" "$work/in.wav" "$work/rendered.wav" --preset Saturator --set drive=-3 --set trim=-2 --set N1=800 >/dev/null

peak() { local file=$1; shift; sox -V1 "$file" -n "$@" stat 2>&1 | awk '/Maximum amplitude/ { print $3 }'; }
sox -V1 -m -v 1 "$work/bounced.wav" -v -1 "$work/rendered.wav" "$work/difference.wav"
level=$(peak "$work/bounced.wav" trim 0.2)
difference=$(peak "$work/difference.wav" trim 0.2)
echo "$format: bounce peak $level, largest difference from the render tool $difference"
awk -v l="$level" -v d="$difference" 'BEGIN { exit !(l > 0.01 && d < 1e-5) }' \
    || fail "the bounce is not what the render tool makes of the same settings"
echo "PASS ($format)"
