#!/usr/bin/env bash
# Reads the built LV2 bundle the way lilv-based hosts do: the URI resolves, the name,
# the audio and control ports are right, the six voicings are listed as presets, and
# the 20 parameters are declared, the choices with their plain values.
set -u
bundle=$1
uri=$2
export LV2_PATH
LV2_PATH=$(cd "$bundle/.." && pwd)
failures=0

check() { # description, command...
    local what=$1; shift
    if ! "$@"; then echo "FAIL: $what"; failures=$((failures + 1)); fi
}

listed=$(lv2ls 2>&1)
info=$(lv2info "$uri" 2>&1)

check "lv2ls lists $uri" grep -qxF "$uri" <<<"$listed"
check "name is Ferrovox" grep -qE "^\s*Name:\s+Ferrovox$" <<<"$info"
check "binary is in the bundle" grep -qE "Binary:\s+file://.*/Ferrovox.lv2/libFerrovox.so" <<<"$info"
# Each port is a paragraph; lilv lists a port's types in no fixed order.
ports() { awk -v RS= -v a="$1" -v b="$2" 'index($0, a) && index($0, b) { n++ } END { print n + 0 }' <<<"$info"; }
check "two audio inputs" test "$(ports "lv2core#AudioPort" "lv2core#InputPort")" -eq 2
check "two audio outputs" test "$(ports "lv2core#AudioPort" "lv2core#OutputPort")" -eq 2
check "atom control input" grep -qE "Symbol:\s+in$" <<<"$info"
check "no author e-mail that is really a file path" test -z "$(grep -E "Author Email:.*file:" <<<"$info")"
for voicing in "Line Iron" "Line Nickel" "Mic In" "DI" "Vintage" "Saturator"; do
    check "preset \"$voicing\" listed" grep -qxE "\s+(Presets:\s+)?$voicing" <<<"$info"
done

ttl="$bundle/dsp.ttl"
check "20 parameters declared" test "$(grep -c "a lv2:Parameter" "$ttl")" -eq 20
check "the last oversampling choice is 3" grep -qzP 'rdfs:label "8x" ;\n\t\trdf:value 3 ;' "$ttl"
for label in "Preset" "Power" "Drive (dB)" "Output Trim (dB)" "Substeps" "Lσ1 (H)" "Core Area (m^2)" "alpha" "Oversampling"; do
    check "parameter \"$label\" declared" grep -qF "rdfs:label \"$label\"" "$ttl"
done
check "manifest names the plug-in by its absolute URI" grep -qF "<$uri>" "$bundle/manifest.ttl"

echo "lv2_bundle_metadata: $failures failed"
[ $failures -eq 0 ]
