#!/usr/bin/env bash
# scripts/fuzz.sh on a fresh build folder for several choices of harnesses: each run ends without a finding and
# seeds the corpora of the harnesses it runs, and no other, and leaves no history of inputs; a run with a finding
# keeps the history beside it and says how to replay it. The harnesses are stand-ins that report one run, write
# a history when asked for one (and, for set_chunk, write the state image it is asked for), and fail when
# STANDIN_FAULT is set.
#   bash tests/fuzz/fuzz_script_test.sh SOURCE_FOLDER
set -euo pipefail
SOURCE=${1:?source folder}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

ALL=(set_chunk options_file preset_info preset_body favourites change_file user_default bank_import midi_file
    host_stream)

make_build() { # make_build FOLDER : a build folder with a stand-in for every harness
    mkdir -p "$1/fuzz"
    local name
    for name in "${ALL[@]}"; do
        cat >"$1/fuzz/${name}_fuzzer" <<'STANDIN'
#!/usr/bin/env bash
if [[ -n ${VELTO_FUZZ_WRITE_SEED:-} ]]; then printf 'state' >"$VELTO_FUZZ_WRITE_SEED" || exit 1; exit 0; fi
for a in "$@"; do [[ $a == -* ]] || [[ -d $a ]] || { echo "no corpus folder $a"; exit 1; }; done
if [[ -n ${VELTO_FUZZ_HISTORY:-} ]]; then printf 'inputs' >"$VELTO_FUZZ_HISTORY/standin-$$.history" || exit 1; fi
echo 'stat::number_of_executed_units: 1'
[[ -z ${STANDIN_FAULT:-} ]]
STANDIN
        chmod +x "$1/fuzz/${name}_fuzzer"
    done
}

failures=0
check() { # check HARNESS... : one run on a fresh folder
    local build="$WORK/build-$*"
    build=${build// /-}
    make_build "$build"
    local out
    if ! out=$(bash "$SOURCE/scripts/fuzz.sh" 1 "$build" "$@" 2>&1); then
        echo "FAIL: fuzz.sh 1 BUILD $*: exit status not 0"
        echo "$out"
        failures=$((failures + 1))
        return
    fi
    local name wanted
    for name in "${ALL[@]}"; do
        wanted=0
        for w in "${@:-${ALL[@]}}"; do [[ $w == "$name" ]] && wanted=1; done
        if ((wanted)) && [[ -z $(ls -A "$build/corpus/$name" 2>/dev/null) ]]; then
            echo "FAIL: fuzz.sh 1 BUILD $*: no seeds for $name"
            failures=$((failures + 1))
        fi
        if ((!wanted)) && [[ -e $build/corpus/$name ]]; then
            echo "FAIL: fuzz.sh 1 BUILD $*: a corpus for $name, which it does not run"
            failures=$((failures + 1))
        fi
    done
    if [[ -n $(find "$build" -name '*.history') ]]; then
        echo "FAIL: fuzz.sh 1 BUILD $*: a history left after a run without a finding"
        failures=$((failures + 1))
    fi
}

check_finding() { # a harness that finds a fault: the run fails, the history stays in findings with its replay
    local build="$WORK/build-finding" out
    make_build "$build"
    if out=$(STANDIN_FAULT=1 bash "$SOURCE/scripts/fuzz.sh" 1 "$build" host_stream 2>&1); then
        echo "FAIL: fuzz.sh with a finding: exit status 0"
        failures=$((failures + 1))
    fi
    local kept
    kept=$(find "$build/findings" -name '*.history' | wc -l)
    if ((kept != 1)) || ! grep -q "host_stream_replay $build/findings/standin-.*\.history" <<<"$out"; then
        echo "FAIL: fuzz.sh with a finding: $kept histories kept; its words:"
        echo "$out"
        failures=$((failures + 1))
    fi
}

check host_stream set_chunk # the README's example
check preset_info
check bank_import preset_body
check midi_file
check
check_finding
((failures == 0)) && echo "fuzz.sh: every choice of harnesses runs on a fresh folder"
exit $((failures > 0))
