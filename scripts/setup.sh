#!/usr/bin/env bash
# Installs what Velto needs to build and test on Debian 12. Run as root it installs the missing
# packages with apt-get; run as a user it only reports what is missing.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config clang-format
    clang-14 libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libsndfile1-dev
    amsynth
    libcairo2-dev libfreetype-dev libx11-dev libxtst-dev xvfb fonts-liberation
    locales
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    if [[ $(id -u) -eq 0 ]]; then
        echo "setup: installing ${missing[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
    else
        echo "setup: missing packages: ${missing[*]} (run this script as root, or install them)" >&2
        exit 1
    fi
fi

# The number-text tests run under a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    if [[ $(id -u) -eq 0 ]]; then
        localedef -i de_DE -f UTF-8 de_DE.UTF-8
    else
        echo "setup: locale de_DE.UTF-8 missing; the locale tests will be skipped" >&2
    fi
fi
