#!/usr/bin/env bash
# A project with Ferrovox in a real DAW (Ardour, headless, "None (Dummy)" backend): insert
# it on a mono or stereo track (strict I/O on, as Ardour's window makes tracks), choose a voicing, set values of one's own, save; reopen in a new
# process and check that nothing was lost: the values Ardour reads back, the state it
# stores when it saves again, and the audio it bounces, against the render tool.
# With an oversampling factor, the bounces (with Ardour's latency compensation) must still
# line up with the render tool's output, and with the input when switched off or bypassed.
# Usage: ardour_project_test.sh VST3|LV2 CHANNELS VST3_BUNDLE LV2_BUNDLE RENDER_TOOL [1|2|4|8]
set -euo pipefail
format=$1; export TRACK_CHANNELS=$2; vst3_bundle=$3; lv2_bundle=$4; render=$5; factor=${6:-1}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/ardour_common.sh"

# Two seconds of a tone per channel, placed on the track as an import would.
tones=(sine 220 sine 330)
sox -n -r 48000 -c "$TRACK_CHANNELS" -b 32 -e floating-point "$work/in.wav" synth 2 "${tones[@]:0:$((2 * TRACK_CHANNELS))}" gain -8
run_lua create_session
cp "$work/in.wav" "$SESSION_DIR/interchange/session/audiofiles/in.wav"
python3 "$here/add_region.py" "$SESSION_DIR/proj.ardour" in.wav 96000 "$TRACK_CHANNELS"

# Saturator, then drive -3 dB, trim -2 dB, N1 800 and the factor, as each format's controls
# take them.
choice=$(awk -v f="$factor" 'BEGIN { print log(f) / log(2) }')
if [ "$format" = VST3 ]; then
    export PRESET=1 DRIVE=0.4375 TRIM=0.45833333 N1=0.15151515 OVERSAMPLING=$(awk -v c="$choice" 'BEGIN { printf "%.8f", c / 3 }')
else
    export PRESET=5 DRIVE=-3 TRIM=-2 N1=800 OVERSAMPLING=$choice
fi
run_lua set_up_plugin
cp "$SESSION_DIR/proj.ardour" "$SESSION_DIR/saved.ardour"

export BOUNCE_SAMPLES=96000
run_lua reopen_session

# What the session stores, when first saved and when saved again after reopening; with
# --check, Ardour's own copies of the values must be the plug-in's.
python3 "$here/session_state.py" "$SESSION_DIR/saved.ardour" --check >"$work/saved.state" || fail "first save"
python3 "$here/session_state.py" "$SESSION_DIR/proj.ardour" --check >"$work/resaved.state" || fail "second save"
for expected in "preset 5" "power 1" "drive -3" "trim -2" "N1 800" "RL 10000" "oversampling $choice"; do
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

# bounced TAG: the bounce printed under TAG, as one file of the track's channels, TAG.wav.
bounced() {
    local files
    mapfile -t files < <(grep "^$1 " "$work/reopen_session.out" | sed "s/^$1 //")
    [ ${#files[@]} -eq "$TRACK_CHANNELS" ] || fail "the $1 bounce did not give $TRACK_CHANNELS channels"
    if [ "$TRACK_CHANNELS" -eq 1 ]; then cp "${files[0]}" "$work/$1.wav"; else sox -V1 -M "${files[@]}" "$work/$1.wav"; fi
}

# The bounce against the render tool with the same settings; switched off or bypassed,
# the input itself. All three in time with the input: latency compensation needs every
# path to be as late as the latency reported.
"$render" "$work/in.wav" "$work/rendered.wav" --preset Saturator --set drive=-3 --set trim=-2 --set N1=800 \
    --oversampling "$factor" >/dev/null
bounced BOUNCED; bounced POWER_OFF; bounced BYPASSED
expect_same "the bounce is what the render tool makes of the same settings" "$work/BOUNCED.wav" "$work/rendered.wav"
expect_same "switched off, the bounce is the input" "$work/POWER_OFF.wav" "$work/in.wav"
expect_same "bypassed by Ardour, the bounce is the input" "$work/BYPASSED.wav" "$work/in.wav"
echo "PASS ($format, $TRACK_CHANNELS channels, ${factor}x)"
