#!/usr/bin/env bash
# Installs, builds a release, installs the VST 2 plug-in where Linux hosts look for it (~/.vst)
# and starts the standalone application.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DALX_BUILD_TESTS=OFF -DALX_BUILD_BENCH=OFF
cmake --build build/release --parallel "$(nproc)"

artefacts=build/release/quorvantine_artefacts/Release
mkdir -p "$HOME/.vst"
cp "$artefacts/VST/quorvantine.so" "$HOME/.vst/"
echo "Installed $HOME/.vst/quorvantine.so"

exec "$artefacts/Standalone/quorvantine"
