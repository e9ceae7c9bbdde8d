#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the unit and host tests in the release
# build, then the concurrency test in a ThreadSanitizer build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

"$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure --timeout 900)

# Only the concurrency test is built with ThreadSanitizer: it compiles JUCE again.
"$root/scripts/build.sh" "$root/build-tsan" -DFERROVOX_SANITIZER=thread \
    -DFERROVOX_BUILD_BENCHMARKS=OFF -DFERROVOX_BUILD_HOST_TESTS=OFF -- ferrovox_concurrency_tests
(cd "$root/build-tsan" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --output-on-failure -L concurrency --timeout 900)
