#!/usr/bin/env bash
# Builds the release tree and renders the demo phrase (resources/demo.mid) to build/demo.wav.
#   scripts/demo.sh [INSTRUMENT.so]
# Without an argument the phrase plays through five factory programs of the Velto bundle just built
# (build/demo-NAME.wav); with one it plays through that instrument's first program.
set -euo pipefail
cd "$(dirname "$0")/.."

# ccache keys on paths relative to the checkout, so a fresh clone reuses the compilations of an earlier one.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

instrument="${1:-build/release/Velto/Velto.so}"
if [[ ! -f "$instrument" ]]; then
    echo "demo: no instrument at $instrument" >&2
    exit 1
fi
host=build/release/tools/velto-host/velto-host
if [[ $# -gt 0 ]]; then
    echo "demo: rendering resources/demo.mid through $instrument"
    "$host" render "$instrument" --midi resources/demo.mid --out build/demo.wav --tail 2
    echo "demo: wrote build/demo.wav"
    exit 0
fi
# The phrase through a few factory programs, each picked by bank select and program change (the positions
# are those of tools/factory-bank/factory_bank.py --table); the first one is also build/demo.wav.
demo_programs=(
    "electric-tine-keys 5:1 1"
    "glass-shimmer-pad 7:0 1"
    "ensemble-strings 2:2 2"
    "organ-drawbar-keys 5:1 2"
    "up-eighths-arp 0:1 2"
)
for entry in "${demo_programs[@]}"; do
    read -r name bank program <<<"$entry"
    "$host" render "$instrument" --midi resources/demo.mid --out "build/demo-$name.wav" --tail 2 \
        --bank "$bank" --program "$program"
    echo "demo: wrote build/demo-$name.wav"
done
cp build/demo-electric-tine-keys.wav build/demo.wav
echo "demo: wrote build/demo.wav"
