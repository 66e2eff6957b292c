#!/usr/bin/env bash
# Runs every libFuzzer harness of a VELTO_FUZZ build for a bounded time each, on a working corpus that
# starts from the seeds (fixtures of the test suites, fuzz/seeds/) and grows from run to run.
#   bash scripts/fuzz.sh [SECONDS_EACH] [BUILD_FOLDER] [HARNESS...]
# Prints each harness's corpus size and executions; exits 1 when any harness found a fault, whose input
# is then in BUILD_FOLDER/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH=${1:-15}
BUILD=${2:-build/fuzz}
shift $(($# > 2 ? 2 : $#))
HARNESSES=("$@")
if ((${#HARNESSES[@]} == 0)); then
    HARNESSES=(set_chunk options_file preset_info preset_body favourites change_file user_default bank_import
        midi_file host_stream)
fi

# Every harness also draws on the extreme values (far beyond a field's range, just past it, the largest float),
# which must never make the instrument's output anything but finite.
DICTIONARY=fuzz/dictionaries/extreme_values.dict

# Largest input each harness takes: a state image, a whole program body or bank, or a short file.
declare -A MAX_LEN=([set_chunk]=32768 [preset_body]=65536 [user_default]=65536 [bank_import]=131072
    [midi_file]=65536)

CORPORA="$BUILD/corpus"
FINDINGS="$BUILD/findings"
mkdir -p "$CORPORA" "$FINDINGS"
# Everything a harness writes stays in a folder of this run.
export TMPDIR
TMPDIR=$(mktemp -d)
trap 'rm -rf "$TMPDIR"' EXIT

listed() { # listed NAME : whether this run fuzzes NAME
    local name
    for name in "${HARNESSES[@]}"; do [[ $name == "$1" ]] && return 0; done
    return 1
}

seed() { # seed NAME FILE... : copies fixture files into the corpus of NAME, when this run fuzzes it
    local name=$1
    shift
    listed "$name" || return 0
    mkdir -p "$CORPORA/$name"
    local f
    for f in "$@"; do [[ -f $f ]] && cp -n "$f" "$CORPORA/$name/$(basename "$(dirname "$f")")-$(basename "$f")"; done
    return 0
}

build_seeds() {
    local name
    for name in "${HARNESSES[@]}"; do
        mkdir -p "$CORPORA/$name"
        [[ -d fuzz/seeds/$name ]] && cp -n fuzz/seeds/"$name"/* "$CORPORA/$name/" 2>/dev/null
    done
    if listed set_chunk; then
        VELTO_FUZZ_WRITE_SEED="$CORPORA/set_chunk/state-image" "$BUILD/fuzz/set_chunk_fuzzer" >/dev/null 2>&1
    fi
    # A few of the factory library's programs and patterns are enough to start from.
    seed preset_info tests/presets/data/library/*/*.inf tests/presets/data/library/*/*.init \
        tests/plugin/data/Factory/*.inf resources/factory/preset000[0-3].inf resources/factory/Sequencer/preset000[0-1].inf
    seed midi_file resources/demo.mid
    seed user_default resources/factory/preset000[0-1].prt tests/presets/data/library/*/*.prt
    listed preset_body && body_seeds
    listed bank_import && bank_seed
    return 0
}

body_seeds() {
    # A body seed is the choice byte (bit 0: pattern reader, bit 1: into the plug-in, which is slow, so only
    # one seed starts there) followed by the body.
    local f
    for f in resources/factory/preset000[0-1].prt tests/presets/data/library/Factory/*.prt; do
        if [[ -f $f ]]; then { printf '\0'; cat "$f"; } >"$CORPORA/preset_body/program-$(basename "$f")"; fi
    done
    for f in resources/factory/Sequencer/preset000[0-1].prt; do
        if [[ -f $f ]]; then { printf '\1'; cat "$f"; } >"$CORPORA/preset_body/pattern-$(basename "$f")"; fi
    done
    f=resources/factory/preset0000.prt
    if [[ -f $f ]]; then { printf '\2'; cat "$f"; } >"$CORPORA/preset_body/program-into-plug-in"; fi
}

bank_seed() { # a bank of the fixture library's presets, in the bank file format
    local f
    {
        printf '!TYPE_PRESET#GLOBAL#\n!TYPE_EXPORT#USER#\n!VERSION#1.00#\n'
        for f in tests/presets/data/library/Factory/preset000[0-3].inf; do
            cat "$f"
            printf '!FIN_INFORMATION_PRESET#\n!DEBUT_PRESET#\n'
            cat "${f%.inf}.prt"
            printf '!FIN_PRESET#\n\n'
        done
    } >"$CORPORA/bank_import/fixture-bank"
}

build_seeds
status=0
for name in "${HARNESSES[@]}"; do
    exe="$BUILD/fuzz/${name}_fuzzer"
    log="$BUILD/${name}.log"
    # A harness that keeps its plug-in from input to input writes every input it runs here; after a finding,
    # the history replays it in a fresh process (README, Fuzzing).
    history="$TMPDIR/history-$name"
    mkdir -p "$history"
    set +e
    VELTO_FUZZ_HISTORY="$history" ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" "$exe" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len="${MAX_LEN[$name]:-4096}" \
        -dict="$DICTIONARY" \
        -print_final_stats=1 -artifact_prefix="$FINDINGS/${name}-" "$CORPORA/$name" >"$log" 2>&1
    rc=$?
    set -e
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    files=$(find "$CORPORA/$name" -type f | wc -l)
    bytes=$(du -sk "$CORPORA/$name" | cut -f1)
    printf 'fuzz: %-14s %3ss  %9s executions  corpus %5s files %6s kB  %s\n' "$name" "$SECONDS_EACH" \
        "${runs:-?}" "$files" "$bytes" "$([[ $rc -eq 0 ]] && echo 'no findings' || echo FAULT)"
    if ((rc != 0)); then
        tail -n 60 "$log"
        for f in "$history"/*.history; do
            [[ -f $f ]] || continue
            mv "$f" "$FINDINGS/"
            echo "fuzz: the inputs since its plug-in was made: $FINDINGS/$(basename "$f")"
            echo "fuzz: replay them in a fresh process with $BUILD/fuzz/${name}_replay $FINDINGS/$(basename "$f")"
        done
        status=1
    fi
done
exit $status
