#!/usr/bin/env bash
# Configures and builds one build folder. Usage: build.sh DIR [cmake options...] [-- targets...]
set -euo pipefail
dir=$1; shift
options=(); targets=()
while [ $# -gt 0 ]; do
    if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
    options+=("$1"); shift
done

root=$(cd "$(dirname "$0")/.." && pwd)
# Paths inside the project are hashed relative to it, so build folders share compiled objects.
export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${options[@]}"
if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" --parallel "$(nproc)" --target "${targets[@]}"
else
    cmake --build "$dir" --parallel "$(nproc)"
fi
