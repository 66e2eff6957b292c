#!/usr/bin/env bash
# Checks formatting, then runs five independent stages side by side, each in a build tree of its own:
#   tsan     the threaded suites under ThreadSanitizer
#   asan     everything built with AddressSanitizer + UndefinedBehaviorSanitizer (the benchmarks too, compiled
#            but not run), and every test but the generator checks
#   release  an optimised tree: the factory programs held to their promises, and what hosts render measured
#   drift    an optimised tree of one tool: the generated tables held to their generator
#   fuzz     each libFuzzer harness for a bounded time
# Each stage writes its log to build/logs/STAGE.log; a failed stage's log is printed whole.
set -euo pipefail
cd "$(dirname "$0")/.."

# ccache keys on paths relative to the checkout, so a fresh clone reuses the compilations of an earlier one.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

bash scripts/setup.sh

# Formatting is part of the checks: every C++ source must match .clang-format.
if git rev-parse --git-dir >/dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
fi

JOBS=$(nproc)
LOGS=build/logs
mkdir -p "$LOGS"

# The suites whose tests run threads (timer, shared states, engine lock, plug-in under host + timer +
# audio load, hosts' threads) also run under ThreadSanitizer, each suite in a process of its own. The plug-in
# suite's extreme-value sweep plays on one thread (its timer driven by hand), so ThreadSanitizer has nothing to
# watch there, and it would take two thirds of the stage: it runs in the other trees.
tsan_stage() {
    local tree=build/tsan suite targets=() skip="ExtremeValues.*"
    for suite in platform_system dsp engine plugin host_behaviour; do targets+=("velto_${suite}_tests"); done
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTO_TSAN=ON -DVELTO_BUILD_TESTS=ON \
        -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
    cmake --build "$tree" -j "$JOBS" --target "${targets[@]}"
    local target exe pids=() failed=0
    for target in "${targets[@]}"; do
        exe=$(find "$tree/tests" -name "$target" -type f | head -n 1)
        TSAN_OPTIONS="halt_on_error=1" "$exe" --gtest_brief=1 --gtest_filter="-$skip" \
            >"$tree/$target.log" 2>&1 &
        pids+=($!)
    done
    for i in "${!targets[@]}"; do
        if wait "${pids[$i]}"; then
            echo "tsan: ${targets[$i]} passed"
        else
            echo "tsan: ${targets[$i]} FAILED"
            cat "$tree/${targets[$i]}.log"
            failed=1
        fi
    done
    return "$failed"
}

# The benchmarks join this tree, built but not run, so that they keep compiling against the code they measure;
# they reuse its libraries, which costs a handful of small files.
asan_stage() {
    local tree=build/asan
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTO_SANITIZE=ON -DVELTO_BUILD_TESTS=ON \
        -DVELTO_BUILD_BENCH=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
    cmake --build "$tree" -j "$JOBS"

    # The suites that drive real X11 windows run against an X server of their own on a free display; every
    # other suite needs no display at all. Another run may take the same number at the same moment: the server
    # that loses ends at once, and it tries the next number. A busy machine may take many seconds to start one;
    # two minutes only guard against a server that never comes up. -noreset: by default the server starts
    # over each time its last client leaves, and a suite that connects again meanwhile finds no display (and
    # skips its tests).
    local n
    XVFB_PID=
    trap '[[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null' EXIT
    for n in $(seq 90 140); do
        [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
        XVFB_PID=$!
        for _ in $(seq 1200); do
            [[ -S /tmp/.X11-unix/X$n && $(tr -d ' \n' 2>/dev/null </tmp/.X$n-lock) == "$XVFB_PID" ]] && break
            kill -0 "$XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$XVFB_PID" 2>/dev/null && [[ -S /tmp/.X11-unix/X$n ]]; then
            export DISPLAY=":$n"
            break
        fi
        kill "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    done
    if [[ -z "$XVFB_PID" ]]; then
        echo "asan: no X server could be started on displays 90 to 140"
        return 1
    fi

    # intercept_tls_get_addr=0: this compiler's LeakSanitizer misreads the dynamic thread-local blocks of a module
    # loaded with dlopen (the plug-in, in every test that loads Velto.so as a host does) and its tracer then crashes
    # at the exit of a passing test, depending only on the memory layout of the build. Without the interception
    # those blocks are not scanned as roots: a leak can only be reported more often, never hidden.
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
        ctest --test-dir "$tree" --output-on-failure -j "$JOBS" -LE drift
}

# The factory bank's promises (levels, pitch, balance, steps, gates), and every row of the tests that measure
# what a host renders (the first note after a load, program changes as a host sends them and as every kind of
# host plays them, a restored pattern program), are measured where the plug-in plays at speed: an optimised
# tree without sanitizers, built only as far as its tests need. The sanitizer tree plays a few rows of each.
release_stage() {
    local tree=build/release
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_BUILD_TESTS=ON >/dev/null
    cmake --build "$tree" -j "$JOBS" --target velto_integration_tests velto_plugin_tests
    ctest --test-dir "$tree" --output-on-failure -j "$JOBS" \
        -R 'FactoryPrograms\.KeepsWhatItsRecipePromises|FirstNote\.|ProgramChange\.|RestoredSequence\.|ProgramChangeHosts\.'
}

# The generator check (label "drift": the checked-in residual tables are what their tool writes today): a fit
# of minutes on one core, in an optimised tree of that one tool, so that it starts as soon as the tool is built
# rather than behind the release stage's build. The build takes no floating-point liberties, so the tool writes
# the same bytes in any tree.
drift_stage() {
    local tree=build/drift
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_BUILD_TESTS=ON >/dev/null
    cmake --build "$tree" -j "$JOBS" --target velto_osc_residuals
    ctest --test-dir "$tree" --output-on-failure -L drift
}

# Fuzzing: clang builds the libFuzzer harnesses (AddressSanitizer, UndefinedBehaviorSanitizer) and each
# runs for a short bounded time on its growing corpus; any finding fails the run. Run them longer with
# scripts/fuzz.sh (README, Fuzzing).
fuzz_stage() {
    local tree=build/fuzz
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 \
        -DCMAKE_CXX_COMPILER=clang++-14 -DVELTO_FUZZ=ON -DVELTO_BUILD_TESTS=OFF >/dev/null
    cmake --build "$tree" -j "$JOBS" --target velto_fuzzers
    bash scripts/fuzz.sh "${VELTO_FUZZ_SECONDS:-10}" "$tree"
}

# The stages share no tree and no file. The ASan stage is the long one (its tests are most of the run), so
# the TSan and release stages yield the processor to it and fill the gaps it leaves; the fuzzers, which run for
# a fixed time, keep their full share of it, and so does the generator check, a single process that would
# otherwise wait behind every other stage and behind the machine's other work.
export JOBS
declare -A PIDS
declare -A PRIORITY=([asan]=0 [tsan]=5 [release]=5 [drift]=0 [fuzz]=0)
STAGES=(asan tsan release drift fuzz)
for stage in "${STAGES[@]}"; do
    nice -n "${PRIORITY[$stage]}" bash -c "set -euo pipefail; $(declare -f "${stage}_stage"); ${stage}_stage
        echo \"$stage stage: \$SECONDS s\"" >"$LOGS/$stage.log" 2>&1 &
    PIDS[$stage]=$!
done
trap 'kill "${PIDS[@]}" 2>/dev/null' INT TERM

failed=()
for stage in "${STAGES[@]}"; do
    if wait "${PIDS[$stage]}"; then
        echo "== $stage passed (log: $LOGS/$stage.log)"
        tail -n 3 "$LOGS/$stage.log"
    else
        echo "== $stage FAILED (log: $LOGS/$stage.log)"
        cat "$LOGS/$stage.log"
        failed+=("$stage")
    fi
done
echo "== test command: $SECONDS s"
if ((${#failed[@]})); then
    echo "failed stages: ${failed[*]}"
    exit 1
fi
