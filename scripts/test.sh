#!/usr/bin/env bash
# Checks formatting, runs the threaded suites under ThreadSanitizer, then builds everything with
# AddressSanitizer + UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

# ccache keys on paths relative to the checkout, so a fresh clone reuses the compilations of an earlier one.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

bash scripts/setup.sh

# Formatting is part of the checks: every C++ source must match .clang-format.
if git rev-parse --git-dir >/dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
fi

# The suites whose tests run threads (timer, shared states, engine lock, plug-in under host + timer +
# audio load, hosts' threads) also run under ThreadSanitizer.
TSAN=build/tsan
TSAN_SUITES=(platform_system dsp engine plugin host_behaviour)
TSAN_TARGETS=()
for suite in "${TSAN_SUITES[@]}"; do TSAN_TARGETS+=("velto_${suite}_tests"); done
cmake -S . -B "$TSAN" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTO_TSAN=ON -DVELTO_BUILD_TESTS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$TSAN" -j "$(nproc)" --target "${TSAN_TARGETS[@]}"
for target in "${TSAN_TARGETS[@]}"; do
    exe=$(find "$TSAN/tests" -name "$target" -type f | head -n 1)
    echo "tsan: $target"
    TSAN_OPTIONS="halt_on_error=1" "$exe" --gtest_brief=1 >"$TSAN/$target.log" 2>&1 || { cat "$TSAN/$target.log"; exit 1; }
done

# The benchmarks join this tree, built but not run, so that they keep compiling against the code they measure;
# they reuse its libraries, which costs a handful of small files.
BUILD=build/asan
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTO_SANITIZE=ON -DVELTO_BUILD_TESTS=ON \
    -DVELTO_BUILD_BENCH=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc)"

# The suites that drive real X11 windows run against an X server of their own on a free display; every
# other suite needs no display at all.
XVFB_PID=
for n in $(seq 90 140); do
    if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        XVFB_PID=$!
        for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
        export DISPLAY=":$n"
        break
    fi
done
trap '[[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null' EXIT

# intercept_tls_get_addr=0: this compiler's LeakSanitizer misreads the dynamic thread-local blocks of a module
# loaded with dlopen (the plug-in, in every test that loads Velto.so as a host does) and its tracer then crashes
# at the exit of a passing test, depending only on the memory layout of the build. Without the interception those
# blocks are not scanned as roots: a leak can only be reported more often, never hidden.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"

# The factory bank's promises (levels, pitch, balance, steps, gates) are measured where the plug-in plays at
# speed: an optimised tree without sanitizers, built only as far as the integration suite needs.
RELEASE=build/release
cmake -S . -B "$RELEASE" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_BUILD_TESTS=ON >/dev/null
cmake --build "$RELEASE" -j "$(nproc)" --target velto_integration_tests
ctest --test-dir "$RELEASE" --output-on-failure -j "$(nproc)" -R 'FactoryPrograms\.KeepsWhatItsRecipePromises'

# Fuzzing: clang builds the libFuzzer harnesses (AddressSanitizer, UndefinedBehaviorSanitizer) and each
# runs for a short bounded time on its growing corpus; any finding fails the run. Run them longer with
# scripts/fuzz.sh (README, Fuzzing).
FUZZ=build/fuzz
cmake -S . -B "$FUZZ" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 \
    -DCMAKE_CXX_COMPILER=clang++-14 -DVELTO_FUZZ=ON -DVELTO_BUILD_TESTS=OFF >/dev/null
cmake --build "$FUZZ" -j "$(nproc)" --target velto_fuzzers
bash scripts/fuzz.sh "${VELTO_FUZZ_SECONDS:-10}" "$FUZZ"
