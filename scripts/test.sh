#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the unit, host, DAW and window tests in
# a release build, then the window lifetime test, the signal path's tests, the state tests
# and a bounded fuzzing run of the state restore under AddressSanitizer, and the concurrency test under
# ThreadSanitizer. Each build folder is this script's own, with every option it relies on
# set, so the main command's build is never touched. Ends with the number of tests that
# ran under each label, and fails if a label that must have tests ran none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

counts=$(mktemp)
trap 'rm -f "$counts"' EXIT

# run_ctest STAGE DIR [ctest options]: an empty selection is an error; the number of tests
# per label is noted as "STAGE/LABEL N".
run_ctest() {
    local stage=$1 dir=$2; shift 2
    local log
    log=$(mktemp)
    (cd "$dir" && ctest --no-tests=error --output-on-failure --timeout 900 "$@") | tee "$log"
    sed -nE "s|^ *([A-Za-z]+) += +[0-9.]+ sec\*proc \(([0-9]+) tests?\)$|$stage/\1 \2|p" "$log" >>"$counts"
    rm -f "$log"
}

# Tests talk to loopback servers of their own only, so the builds they test make no
# release check of their own.
common=(-DFERROVOX_UPDATE_CHECK=OFF -DFERROVOX_BUILD_TESTS=ON)

"$root/scripts/build.sh" "$root/build-tests" "${common[@]}" -DFERROVOX_BUILD_BENCHMARKS=ON -DFERROVOX_BUILD_HOST_TESTS=ON
run_ctest release "$root/build-tests"

# Sanitizer builds compile JUCE again, so each builds only the tests it exists for. The
# AddressSanitizer build uses clang, whose libFuzzer also drives the state restore.
"$root/scripts/build.sh" "$root/build-asan" "${common[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DFERROVOX_FUZZ=ON -DFERROVOX_SANITIZER= -DFERROVOX_BUILD_BENCHMARKS=OFF -DFERROVOX_BUILD_HOST_TESTS=OFF \
    -- ferrovox_lifetime_tests ferrovox_model_tests ferrovox_tests ferrovox_state_fuzzer
ASAN_OPTIONS="detect_leaks=1" run_ctest asan "$root/build-asan" -L lifetime
ASAN_OPTIONS="detect_leaks=1" run_ctest asan "$root/build-asan" -R '^(Transformer|State\.)'
run_ctest asan "$root/build-asan" -L fuzz

"$root/scripts/build.sh" "$root/build-tsan" "${common[@]}" -DFERROVOX_SANITIZER=thread -DFERROVOX_FUZZ=OFF \
    -DFERROVOX_BUILD_BENCHMARKS=OFF -DFERROVOX_BUILD_HOST_TESTS=OFF -- ferrovox_concurrency_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_ctest tsan "$root/build-tsan" -L concurrency

# Every label that must have run, with the number of tests it ran.
required=(release/unit release/host release/daw release/gui release/lifetime release/concurrency release/package
          asan/lifetime asan/unit asan/fuzz tsan/concurrency)
echo
echo "Tests run, by build and label:"
total=0; missing=()
for label in "${required[@]}"; do
    n=$(awk -v l="$label" '$1 == l { s += $2 } END { print s + 0 }' "$counts")
    printf '  %-20s %4d\n' "$label" "$n"
    total=$((total + n))
    [ "$n" -gt 0 ] || missing+=("$label")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "suite: incomplete, no tests ran for: ${missing[*]}"
    exit 1
fi
echo "suite: $total passed, 0 failed"
