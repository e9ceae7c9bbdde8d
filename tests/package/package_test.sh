#!/usr/bin/env bash
# Builds the Debian package from this build, checks its metadata and file list and what
# lintian says of it, installs it with dpkg into a throwaway root, runs the installed
# render tool and the LV2 and VST3 hosting tests against the installed files, then
# removes it and checks that nothing is left.
# Usage: package_test.sh BUILD_DIR LV2_METADATA_TESTS VST3_INTERFACE_TESTS HOST_TESTS LV2INFO_TEST LV2_URI
set -u
build=$1 lv2_metadata_tests=$2 vst3_interface_tests=$3 host_tests=$4 lv2info_test=$5 uri=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The verdicts go to the test's own output (descriptor 3), whatever a command's output is sent to.
exec 3>&1
check() { # description, command...
    local what=$1; shift
    if "$@"; then echo "ok: $what" >&3; else echo "FAIL: $what" >&3; failures=$((failures + 1)); fi
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1
fi
deb="$work/out/ferrovox_1.0.0_amd64.deb"
check "cpack made ferrovox_1.0.0_amd64.deb" test -f "$deb"

field() { dpkg-deb -f "$deb" "$1"; }
check "Package, Version, Architecture" test "$(field Package) $(field Version) $(field Architecture)" = "ferrovox 1.0.0 amd64"
check "Section is sound" test "$(field Section)" = sound
check "Maintainer and Homepage" grep -q "^Ferrovox Audio <.*@ferrovox.audio> https://ferrovox.audio$" <<<"$(field Maintainer) $(field Homepage)"
check "Description has a summary and a long text" test "$(field Description | wc -l)" -ge 5
# Computed from the linked libraries: the C library, libsndfile (render tool), ALSA and
# FreeType (JUCE), each with a minimum version.
for library in libc6 libsndfile1 libasound2 libfreetype6 libstdc++6; do
    check "Depends on $library" grep -qF ", $library (>= " <<<", $(field Depends)"
done

expected_files="./usr/bin/ferrovox
./usr/bin/ferrovox-render
./usr/lib/lv2/Ferrovox.lv2/dsp.ttl
./usr/lib/lv2/Ferrovox.lv2/libFerrovox.so
./usr/lib/lv2/Ferrovox.lv2/manifest.ttl
./usr/lib/lv2/Ferrovox.lv2/presets.ttl
./usr/lib/lv2/Ferrovox.lv2/ui.ttl
./usr/lib/vst3/Ferrovox.vst3/Contents/x86_64-linux/Ferrovox.so
./usr/share/applications/ferrovox.desktop
./usr/share/doc/ferrovox/changelog.gz
./usr/share/doc/ferrovox/copyright
./usr/share/icons/hicolor/256x256/apps/ferrovox.png
./usr/share/man/man1/ferrovox-render.1.gz
./usr/share/man/man1/ferrovox.1.gz
./usr/share/vst3/presets/Ferrovox Audio/Ferrovox/DI.vstpreset
./usr/share/vst3/presets/Ferrovox Audio/Ferrovox/Line Iron.vstpreset
./usr/share/vst3/presets/Ferrovox Audio/Ferrovox/Line Nickel.vstpreset
./usr/share/vst3/presets/Ferrovox Audio/Ferrovox/Mic In.vstpreset
./usr/share/vst3/presets/Ferrovox Audio/Ferrovox/Saturator.vstpreset
./usr/share/vst3/presets/Ferrovox Audio/Ferrovox/Vintage.vstpreset"
# Regular files only, by path (the path is the sixth field on; it may hold spaces).
files=$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | LC_ALL=C sort)
check "the package holds exactly the expected files" test "$files" = "$expected_files"
[ "$files" = "$expected_files" ] || diff <(echo "$expected_files") <(echo "$files")
check "every directory in the package is under /usr" test -z "$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -vE '^\./(usr(/.*)?)?$')"

lintian "$deb" >"$work/lintian.log" 2>&1
echo "lintian says:"; grep -v "running with root privileges" "$work/lintian.log" | sed 's/^/    /'
check "lintian reports no errors" test -z "$(grep '^E:' "$work/lintian.log")"

# A root of its own with an empty dpkg database; the package's dependencies live on this
# machine, not in that root, so dpkg is told not to look for them there.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
check "dpkg installs the package" dpkg --root="$root" --force-depends -i "$deb" >/dev/null 2>&1

check "the installed render tool runs" "$root/usr/bin/ferrovox-render" --version
sox -n -r 44100 -c 2 -b 24 "$work/in.wav" synth 0.5 sine 220 gain -6
check "the installed render tool renders a file sox wrote" "$root/usr/bin/ferrovox-render" "$work/in.wav" "$work/out.wav" --preset Saturator
check "the rendered file has the input's length" test "$(soxi -s "$work/out.wav" 2>/dev/null)" = "$(soxi -s "$work/in.wav")"
check "the desktop entry is valid" desktop-file-validate "$root/usr/share/applications/ferrovox.desktop"
check "the manual page formats" man -l "$root/usr/share/man/man1/ferrovox-render.1.gz" >/dev/null

lv2="$root/usr/lib/lv2/Ferrovox.lv2"
vst3="$root/usr/lib/vst3/Ferrovox.vst3"
presets="$root/usr/share/vst3/presets/Ferrovox Audio/Ferrovox"
mkdir -p "$work/home"
check "lv2info reads the installed bundle" bash "$lv2info_test" "$lv2" "$uri" >/dev/null
# lilv also reads the LV2 specifications that the bundle refers to.
check "lilv reads the installed bundle's class, scale points and presets" env LV2_PATH="$root/usr/lib/lv2:/usr/lib/lv2" "$lv2_metadata_tests" >/dev/null
check "the installed VST3 and its presets behave as in a DAW" \
    env FERROVOX_VST3="$vst3" FERROVOX_VST3_PRESETS="$presets" "$vst3_interface_tests" >/dev/null
check "JUCE's hosting loads the installed VST3 and LV2 and the LV2 presets" \
    env FERROVOX_VST3="$vst3" FERROVOX_LV2="$lv2" HOME="$work/home" "$host_tests" >/dev/null 2>&1

check "dpkg removes the package" dpkg --root="$root" --purge ferrovox >/dev/null 2>&1
left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/lib' -not -path './var/lib/dpkg*')
check "nothing is left outside dpkg's own database" test -z "$left"
[ -z "$left" ] || echo "$left"

echo "package: $failures failed"
[ $failures -eq 0 ]
