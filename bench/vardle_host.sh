#!/bin/bash
# What vardle-host costs on a long file: renders MINUTES (default 60) of stereo 48 kHz 24-bit noise
# through PLUGIN at one distance with each HOST given, in turn, and reports each run's peak resident
# memory and wall time as /usr/bin/time measures them (Debian package `time`). Give it hosts built from
# two commits to compare them. A benchmark, not a test: nothing here passes or fails on a figure.
# usage: bench/vardle_host.sh [--minutes N] [--scratch DIR] PLUGIN HOST [HOST...]
# e.g.   bench/vardle_host.sh build/release/Vardle_artefacts/Release/VST3/Vardle.vst3 \
#            build/release/tools/host/vardle-host
set -euo pipefail
minutes=60
scratch="${TMPDIR:-/tmp}/vardle-host-bench"
while [ $# -gt 0 ]; do
    case "$1" in
    --minutes) minutes="$2"; shift 2 ;;
    --scratch) scratch="$2"; shift 2 ;;
    *) break ;;
    esac
done
[ $# -ge 2 ] || { sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
plugin="$1"; shift
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)"; exit 1; }
command -v sox >/dev/null || { echo "needs sox"; exit 1; }

mkdir -p "$scratch"
input="$scratch/input-${minutes}min.wav"
if [ ! -s "$input" ]; then
    echo "making $minutes minutes of stereo 48 kHz 24-bit noise: $input"
    sox -q -n -r 48000 -b 24 -c 2 "$input" synth "$((minutes * 60))" pinknoise pinknoise gain -12
fi
echo "input: $(du -h "$input" | cut -f1), $(nproc) cores, $(uname -m)"

printf '%-60s %12s %10s\n' "host" "peak RSS" "wall"
for host in "$@"; do
    log="$scratch/time.log"
    rm -f "$scratch"/out-*
    /usr/bin/time -v "$host" "$plugin" "$input" "$scratch/out" 40 >/dev/null 2>"$log" || {
        cat "$log"
        echo "$host failed"
        exit 1
    }
    rss_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$log")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$log")
    printf '%-60s %9d MB %10s\n' "$host" "$((rss_kb / 1024))" "$wall"
    rm -f "$scratch"/out-*
done
