#!/usr/bin/env bash
# Builds the release tree and renders the demo phrase (resources/demo.mid) to build/demo.wav.
#   scripts/demo.sh [INSTRUMENT.so]
# Without an argument the phrase plays through the Velto bundle just built.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

instrument="${1:-build/release/Velto/Velto.so}"
if [[ ! -f "$instrument" ]]; then
    echo "demo: no instrument at $instrument" >&2
    exit 1
fi
echo "demo: rendering resources/demo.mid through $instrument"
build/release/tools/velto-host/velto-host render "$instrument" \
    --midi resources/demo.mid --out build/demo.wav --tail 2
echo "demo: wrote build/demo.wav"
