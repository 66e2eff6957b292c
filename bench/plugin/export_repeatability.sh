#!/usr/bin/env bash
# How alike an export renders itself with velto-host: a part with program changes (export_repeatability.py
# part) and resources/demo.mid with a program picked at its first frame, rendered RENDERS times per case as a
# command-line renderer (--export, which says that it renders offline) and as a DAW (--export --daw, which
# says nothing of its process level) at several paces, with and without stops: a case marked "stops" has the
# velto-host process stopped (SIGSTOP) for 20-300 ms after runs of 20-300 ms, as a machine whose load comes
# and goes. The plug-in takes its program changes in audio time, so neither the host, nor its pace, nor the
# stops reach the sound: every render of a case should hold one sample set, that of the command-line export
# of the same options (--export with the same real-time play before it, which the plug-in runs on through,
# rendered once, quietly). Each case's line (export_repeatability.py read) gives the distinct sample sets and
# the renders equal to that export, and, for renders that differ, where they first differ and how late each
# chord's onset came; the last line counts the cases that kept to it, and the script fails when one did not.
# Builds nothing.
#
#   bench/plugin/export_repeatability.sh VELTO-HOST PLUGIN.so [RENDERS]
#
# RENDERS is 10 by default. BLOCK=64 renders in blocks of 64 frames (512 by default); JOBS=4 runs four
# renders at a time (1 by default); CASES='daw-pace-1.1 rt1' keeps the cases of these names.
# The load is the caller's: start busy processes beside it (for i in $(seq 16); do (while :; do :; done) &
# done) and end them after. Each case's line ends with the load average over the last minute.
set -euo pipefail

HOST=$1
PLUGIN=$2
RENDERS=${3:-10}
BLOCK=${BLOCK:-512}
JOBS=${JOBS:-1}
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

python3 "$HERE/export_repeatability.py" part "$WORK/part.mid"
PART="--midi $WORK/part.mid"
PART_CHANGES=$(python3 "$HERE/export_repeatability.py" changes)
DEMO="--midi $HERE/../../resources/demo.mid --program 1 --bank 5:1"

# name | the render's options | stops or not | the change times in seconds
ALL_CASES=(
    "export|$PART --export||$PART_CHANGES"
    "export-stops|$PART --export|stops|$PART_CHANGES"
    "daw|$PART --export --daw||$PART_CHANGES"
    "daw-stops|$PART --export --daw|stops|$PART_CHANGES"
)
for pace in 2 1.3 1.1 0.8 0.6 0.3; do
    ALL_CASES+=("daw-pace-$pace|$PART --export --daw --pace $pace||$PART_CHANGES"
                "daw-pace-$pace-stops|$PART --export --daw --pace $pace|stops|$PART_CHANGES")
done
ALL_CASES+=(
    "rt1|$PART --export --daw --realtime-before 1||$PART_CHANGES"
    "rt1-change-at-0|$DEMO --export --daw --realtime-before 1||0"
    "demo|$DEMO --export --daw||0"
    "demo-stops|$DEMO --export --daw|stops|0"
)

pause() { printf '0.%03d\n' $((RANDOM % 281 + 20)); }

# Stops process $1 now and then until it has ended.
stops() {
    while sleep "$(pause)" && kill -STOP "$1" 2>/dev/null; do
        sleep "$(pause)"
        kill -CONT "$1" 2>/dev/null || break
    done
}

# render OUT STOPS OPTIONS...: one render in a user folder of its own.
render() {
    local out=$1 stop=$2 config
    shift 2
    config=$(mktemp -d -p "$WORK")
    XDG_CONFIG_HOME=$config "$HOST" render "$PLUGIN" "$@" --block "$BLOCK" --format float --out "$out" \
        >/dev/null &
    local pid=$! stopper=
    if [[ $stop == stops ]]; then
        stops "$pid" &
        stopper=$!
    fi
    wait "$pid"
    [[ -z $stopper ]] || wait "$stopper"
    rm -rf "$config"
}

# The reference of a case: its options without a DAW's thread and pace (the command-line export, after the same
# real-time play), rendered once, quietly.
reference() {
    local options name
    options=$(sed -e 's/ --daw//' -e 's/ --pace [0-9.]*//' <<<"$1")
    name=$WORK/ref-$(md5sum <<<"$options" | cut -c1-12).wav
    [[ -f $name ]] || render "$name" "" $options
    echo "$name"
}

echo "block $BLOCK, $RENDERS renders a case, $JOBS at a time"
cases=0
kept=0
for entry in "${ALL_CASES[@]}"; do
    IFS='|' read -r name options stop changes <<<"$entry"
    if [[ -n ${CASES:-} && " $CASES " != *" $name "* ]]; then
        continue
    fi
    ref=$(reference "$options")
    mkdir -p "$WORK/$name"
    for i in $(seq "$RENDERS"); do
        render "$WORK/$name/$i.wav" "$stop" $options &
        while (($(jobs -rp | wc -l) >= JOBS)); do
            wait -n
        done
    done
    wait
    line=$(python3 "$HERE/export_repeatability.py" read "$name" "$changes" "$ref" "$WORK/$name"/*.wav)
    echo "$line  load $(cut -d' ' -f1 /proc/loadavg)"
    cases=$((cases + 1))
    [[ $line != *DIFFERS* ]] && kept=$((kept + 1))
    rm -rf "${WORK:?}/$name"
done
echo "$kept of $cases cases: every render holds the command-line export's samples"
((kept == cases))
