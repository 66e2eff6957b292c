#!/usr/bin/env bash
# Builds the release tree and replays every events script of tools/velto-host/events/ on Velto's editor with
# velto-host, on an X server of its own (xvfb-run) and a fresh user folder, writing each picture beside its
# script (SCRIPT.events gives SCRIPT.png; the README shows them).
#   scripts/editor-events.sh
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target velto-host Velto

CONFIG=$(mktemp -d)
trap 'rm -rf "$CONFIG"' EXIT
for events in tools/velto-host/events/*.events; do
    rm -rf "${CONFIG:?}"/*
    XDG_CONFIG_HOME="$CONFIG" xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
        build/release/tools/velto-host/velto-host editor build/release/Velto/Velto.so \
        --events "$events" --png "${events%.events}.png"
done
