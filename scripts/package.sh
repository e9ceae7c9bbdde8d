#!/usr/bin/env bash
# Builds the release (the main command's build folder and options) and makes the Debian
# package from it: build/ferrovox_1.0.0_amd64.deb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DFERROVOX_BUILD_TESTS=OFF -DFERROVOX_BUILD_BENCHMARKS=OFF -DFERROVOX_UPDATE_CHECK=ON
(cd "$root/build" && cpack -G DEB)
echo "Package: $root/build/ferrovox_1.0.0_amd64.deb"
