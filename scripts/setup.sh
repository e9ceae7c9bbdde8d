#!/usr/bin/env bash
# Installs what building and testing Ferrovox needs on Debian 12. Safe to run again.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache clang
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev libcurl4-openssl-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libgtest-dev libbenchmark-dev
    lilv-utils liblilv-dev lv2-dev ardour sox python3 python3-matplotlib libsndfile1-dev libebur128-dev sndfile-programs ffmpeg
    xvfb xauth xdotool openbox xsettingsd imagemagick fonts-dejavu-core fonts-vlgothic
    dpkg-dev file lintian desktop-file-utils man-db
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
