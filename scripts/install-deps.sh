#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 (run as root).
# --no-install-recommends keeps third-party plug-in SDK headers off the machine: the build uses
# only its own VST 2 interface headers and refuses to configure if it sees any others.
set -euo pipefail

export DEBIAN_FRONTEND=noninteractive

packages=(
    build-essential cmake ninja-build ccache pkg-config zip
    juce-modules-source
    zlib1g-dev libpng-dev libjpeg-dev libkissfft-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth locales
    clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
