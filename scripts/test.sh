#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the unit, host and window tests in the
# release build, then the window lifetime test and the signal path's tests under
# AddressSanitizer, a bounded fuzzing run of the state restore, and the concurrency test
# under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

# Tests talk to loopback servers of their own only, so the builds they test make no
# release check of their own.
"$root/scripts/build.sh" "$root/build" -DFERROVOX_UPDATE_CHECK=OFF
(cd "$root/build" && ctest --output-on-failure --timeout 900)

# Sanitizer builds compile JUCE again, so each builds only the tests it exists for. The
# AddressSanitizer build uses clang, whose libFuzzer also drives the state restore.
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DFERROVOX_FUZZ=ON -DFERROVOX_UPDATE_CHECK=OFF -DFERROVOX_BUILD_BENCHMARKS=OFF -DFERROVOX_BUILD_HOST_TESTS=OFF \
    -- ferrovox_lifetime_tests ferrovox_model_tests ferrovox_state_fuzzer
(cd "$root/build-asan" && ASAN_OPTIONS="detect_leaks=1" ctest --output-on-failure -L lifetime --timeout 900)
(cd "$root/build-asan" && ASAN_OPTIONS="detect_leaks=1" ctest --output-on-failure -R '^Transformer' --timeout 900)
(cd "$root/build-asan" && ctest --output-on-failure -L fuzz --timeout 900)

"$root/scripts/build.sh" "$root/build-tsan" -DFERROVOX_SANITIZER=thread -DFERROVOX_UPDATE_CHECK=OFF \
    -DFERROVOX_BUILD_BENCHMARKS=OFF -DFERROVOX_BUILD_HOST_TESTS=OFF -- ferrovox_concurrency_tests
(cd "$root/build-tsan" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --output-on-failure -L concurrency --timeout 900)
