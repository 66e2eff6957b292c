#!/usr/bin/env bash
# Builds the release tree and draws every page and dialog of the editor in the three skins and two knob sets
# into build/screenshots/ (one PNG each, a contact sheet per skin), then refreshes the README's main-window
# pictures in resources/skins/screenshots/.
#   scripts/screenshots.sh [OUT_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target velto-editor-shots

out="${1:-build/screenshots}"
rm -rf "$out"
build/release/tools/editor-shots/velto-editor-shots --bundle build/release/Velto --out "$out"

# The README shows the main window once per skin, Rust with the second knob set.
mkdir -p resources/skins/screenshots
cp "$out/orange-knobs1-main.png" resources/skins/screenshots/orange.png
cp "$out/rust-knobs2-main.png" resources/skins/screenshots/rust.png
cp "$out/ice-knobs1-main.png" resources/skins/screenshots/ice.png
echo "screenshots: every picture in $out, the README's in resources/skins/screenshots/"
