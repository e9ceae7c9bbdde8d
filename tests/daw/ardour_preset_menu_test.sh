#!/usr/bin/env bash
# The voicings' VST3 preset files, chosen from Ardour's preset menu (Lua's load_preset, the
# call behind the menu): no hang, and every value Ardour then shows is what choosing the
# same voicing with its Preset control gives.
# Usage: ardour_preset_menu_test.sh VST3_BUNDLE LV2_BUNDLE PRESETS_DIR
set -euo pipefail
format=VST3; vst3_bundle=$1; lv2_bundle=$2; presets=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/ardour_common.sh"

# Where Ardour looks for a VST3's presets on Linux: ~/.vst3/presets/<maker>/<plug-in>/.
mkdir -p "$HOME/.vst3/presets/Ferrovox Audio/Ferrovox"
cp "$presets"/*.vstpreset "$HOME/.vst3/presets/Ferrovox Audio/Ferrovox/"
names=()
for file in "$presets"/*.vstpreset; do names+=("$(basename "$file" .vstpreset)"); done
[ ${#names[@]} -eq 6 ] || fail "expected six preset files in $presets"
PRESET_NAMES=$(IFS=';'; echo "${names[*]}")
export PRESET_NAMES TRACK_CHANNELS=2

run_lua create_session
run_lua preset_menu

for name in "${names[@]}"; do
    tag=${name// /_}
    loaded=$(grep "^LOADED $tag " "$work/preset_menu.out" | cut -d' ' -f3- | sort)
    chosen=$(grep "^CHOSEN $tag " "$work/preset_menu.out" | cut -d' ' -f3- | sort)
    [ -n "$loaded" ] || fail "no values after loading $name"
    diff <(echo "$loaded") <(echo "$chosen") || fail "loading $name does not give what choosing it gives"
done
# Six loads that left the values as they were would pass the comparison above: each
# preset must have shown a voicing of its own.
distinct=$(grep '^LOADED .* preset ' "$work/preset_menu.out" | awk '{ print $4 }' | sort -u | wc -l)
[ "$distinct" -eq 6 ] || fail "the six presets showed $distinct different voicings"
echo "PASS: six presets loaded from Ardour's preset menu"
