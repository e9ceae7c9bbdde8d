# Sourced by the Ardour tests: a private home with the built plug-ins where Ardour looks,
# and helpers to run session scripts and compare audio. Expects: format, vst3_bundle,
# lv2_bundle, here.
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

# run_lua NAME: runs NAME.lua in a new Ardour process; a hang counts as a failure.
run_lua() {
    local out=$work/$1.out
    local status=0
    timeout 300 ardour7-lua "$here/$1.lua" >"$out" 2>&1 || status=$?
    [ "$status" -ne 124 ] || { cat "$out"; fail "$1 hung (no answer in 300 s)"; }
    [ "$status" -eq 0 ] || { cat "$out"; fail "$1 exited with $status"; }
    if grep -q '^Error' "$out"; then cat "$out"; fail "$1 stopped"; fi
}

# Ferrovox as each format's controls take it.
if [ "$format" = VST3 ]; then
    export PLUGIN_TYPE=VST3 PLUGIN_ID=ABCDEF019182FAEB4672767846767472
else
    export PLUGIN_TYPE=LV2 PLUGIN_ID=https://ferrovox.audio/plugins/ferrovox
fi

peak() { local file=$1; shift; sox -V1 "$file" -n "$@" stat 2>&1 | awk '/Maximum amplitude/ { print $3 }'; }

# expect_same WHAT GOT EXPECTED: the two files agree from their first sample, where a
# host's restore or a render starts, to their last.
expect_same() {
    sox -V1 -m -v 1 "$2" -v -1 "$3" "$work/difference.wav"
    local level difference
    level=$(peak "$2")
    difference=$(peak "$work/difference.wav")
    echo "$format: $1: peak $level, largest difference $difference"
    awk -v l="$level" -v d="$difference" 'BEGIN { exit !(l > 0.01 && d < 1e-5) }' || fail "$1"
}
