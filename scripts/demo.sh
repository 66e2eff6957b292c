#!/usr/bin/env bash
# Builds the release tree and renders the demo phrase.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
echo "demo: nothing to render yet"
