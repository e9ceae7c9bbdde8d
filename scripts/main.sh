#!/usr/bin/env bash
# Builds Ferrovox, installs the VST3 and LV2 bundles where Linux hosts look, and renders
# a demo signal through every factory voicing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DFERROVOX_BUILD_TESTS=OFF -DFERROVOX_BUILD_BENCHMARKS=OFF -DFERROVOX_UPDATE_CHECK=ON \
    -- Ferrovox_VST3 Ferrovox_LV2 Ferrovox_Presets Ferrovox_Standalone ferrovox-render ferrovox-demo-signal ferrovox-window-layout

artefacts="$root/build/plugin/Ferrovox_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Ferrovox.vst3" "$HOME/.lv2/Ferrovox.lv2"
cp -r "$artefacts/VST3/Ferrovox.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Ferrovox.lv2" "$HOME/.lv2/"
# VST3 hosts on Linux look for presets under ~/.vst3/presets/<maker>/<plug-in>/.
presets="$HOME/.vst3/presets/Ferrovox Audio/Ferrovox"
rm -rf "$presets"
mkdir -p "$presets"
cp "$root"/build/presets/vst3/*.vstpreset "$presets/"
echo "Installed $HOME/.vst3/Ferrovox.vst3 and $HOME/.lv2/Ferrovox.lv2 (both with the six voicings as presets)"
echo "Standalone app: $artefacts/Standalone/Ferrovox"

demo="$root/build/demo"
mkdir -p "$demo"
"$root/build/tools/ferrovox-demo-signal" "$demo/demo.wav"

printf '\n%-12s %12s %12s %12s %12s %12s %12s %12s\n' "voicing" "in peak" "in rms" "out peak" "out rms" "in" "out" "true peak"
# The voicings as the render tool lists them ("voicings: 0 Line Iron, 1 Line Nickel, ...").
mapfile -t voicings < <("$root/build/tools/ferrovox-render" --help | sed -n 's/^voicings: //p' | tr ',' '\n' \
                        | sed -E 's/^ *[0-9]+ //')
[ "${#voicings[@]}" -gt 0 ] || { echo "the render tool listed no voicings"; exit 1; }
for voicing in "${voicings[@]}"; do
    out="$demo/demo-${voicing// /-}.wav"
    line=$("$root/build/tools/ferrovox-render" "$demo/demo.wav" "$out" --preset "$voicing")
    # The tool prints "in peak A dBFS, rms B dBFS; out peak C dBFS, rms D dBFS", then
    # "in E LUFS, range F LU, true peak G dBTP; out H LUFS, range I LU, true peak J dBTP".
    mapfile -t levels < <(grep -oE -- '-inf|-?[0-9]+(\.[0-9]+)?' <<<"$line")
    printf '%-12s %7s dBFS %7s dBFS %7s dBFS %7s dBFS %7s LUFS %7s LUFS %7s dBTP\n' "$voicing" \
        "${levels[@]:0:4}" "${levels[4]}" "${levels[7]}" "${levels[9]}"
done
echo
echo "Rendered files: $demo"
