#!/bin/bash
# Vardle in a real DAW: Debian's Ardour, headless through its Lua session tool on the dummy audio
# backend. For each of the built plug-in files (LV2 and VST3) a session is made with one stereo track
# (a fixed test signal, then Vardle) and saved, then reopened and exported; the export must equal
# what our host, vardle-host, renders from the same signal, within 1e-6:
#   - at a fixed 40 m, set before saving: the reopened session keeps the distance;
#   - with the distance automated in steps (40, then 8, then 80 m).
# Ardour finds the plug-ins in a scratch HOME (~/.lv2, ~/.vst3, its own configuration and caches),
# never in what a developer installed.
# usage: check_ardour.sh LV2-BUNDLE VST3-BUNDLE VARDLE-HOST SCRATCH-DIR
set -u
lv2="$1"; vst3="$2"; host="$3"; scratch="$4"
here="$(cd "$(dirname "$0")" && pwd)"
tolerance=0.000001

fail() { echo "FAIL: $*"; exit 1; }
lua="$(command -v ardour7-lua || command -v ardour8-lua || true)"
[ -n "$lua" ] || fail "Ardour's Lua session tool (ardour7-lua, Debian package ardour) is not installed"
libdir="$(sed -n 's/^export ARDOUR_DLL_PATH=//p' "$lua")"
scanner="$libdir/ardour-vst3-scanner"

rm -rf "$scratch" && mkdir -p "$scratch"
home="$scratch/home"
config="$home/.config/$(basename "$lua" -lua)"
mkdir -p "$home/.lv2" "$home/.vst3" "$config/scripts" "$config/export"
ln -s "$lv2" "$home/.lv2/Vardle.lv2"
ln -s "$vst3" "$home/.vst3/Vardle.vst3"
cp "$here/test_signal.lua" "$config/scripts/vardle_test_signal.lua"
cp "$here/vardle-float.preset" "$config/export/"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share"
unset LV2_PATH

# Ardour lists VST3 plug-ins from its scan cache; its scanner makes the entry.
scan_vst3() { LD_LIBRARY_PATH="$libdir" "$scanner" -q -f "$home/.vst3/Vardle.vst3"; }
scan_vst3 || fail "Ardour's VST3 scanner refused the VST3"

# The same signal the test signal script plays, as a file for our host.
"$lua" "$here/input.lua" "$scratch/input.raw" >/dev/null 2>&1 || fail "cannot write the test signal"
sox -t f32 -r 48000 -c 2 "$scratch/input.raw" -e floating-point -b 32 "$scratch/input.wav" || fail "sox"

# Runs the session tool. Each step is tried once more when Ardour fails: Ardour 7.3 has been seen to
# end with heap corruption on its way out of an export now and then, and says so when it retries.
ardour() { # log-name, then session.lua's arguments
    local log="$scratch/$1.log"; shift
    timeout 120 "$lua" "$here/session.lua" "$@" >"$log" 2>&1
}
export_session() { # session-dir name outdir
    local attempt
    for attempt in 1 2; do
        rm -rf "$3" && mkdir -p "$3"
        if ardour "$(basename "$3")-$attempt" export "$1" "$2" "$3" && ls "$3"/*.wav >/dev/null 2>&1; then
            [ "$attempt" -eq 1 ] || echo "note: the first export of $2 ended without a file (Ardour's log: $scratch/$(basename "$3")-1.log)"
            return 0
        fi
    done
    cat "$scratch/$(basename "$3")-2.log"
    return 1
}
create_session() { # session-dir name format metres [changes...], tried twice like an export
    local dir="$1" attempt; shift
    for attempt in 1 2; do
        rm -rf "$dir"
        # Once, under a loaded machine, Ardour did not list the scanned VST3: scan again before the retry.
        [ "$attempt" -eq 1 ] || scan_vst3
        if ardour "$(basename "$dir")-create-$attempt" create "$dir" "$@"; then
            [ "$attempt" -eq 1 ] || echo "note: the first try to make $(basename "$dir") failed (Ardour's log: $scratch/$(basename "$dir")-create-1.log)"
            return 0
        fi
    done
    cat "$scratch/$(basename "$dir")-create-2.log"
    return 1
}
largest_difference() { # a.wav b.wav
    sox -m -v 1 "$1" -v -1 "$2" -n stat 2>&1 |
        awk '/^Maximum amplitude|^Minimum amplitude/ { v = $3 < 0 ? -$3 : $3; if (v > m) m = v } END { printf "%.7f\n", m }'
}
compare() { # what, ardour.wav, host.wav
    local d
    d="$(largest_difference "$2" "$3")"
    if awk -v d="$d" -v t="$tolerance" 'BEGIN { exit !(d <= t) }'; then
        echo "ok  : $1: Ardour's export equals vardle-host's render (largest difference $d)"
    else
        echo "FAIL: $1: Ardour's export differs from vardle-host's render by up to $d"
        failures=$((failures + 1))
    fi
}

failures=0
start=$(date +%s)
for format in LV2 VST3; do
    bundle="$home/.lv2/Vardle.lv2"
    [ "$format" = LV2 ] || bundle="$home/.vst3/Vardle.vst3"

    create_session "$scratch/$format-fixed" fixed "$format" 40 || fail "$format: cannot make the session"
    export_session "$scratch/$format-fixed" fixed "$scratch/$format-fixed-out" || fail "$format: no export"
    "$host" --float "$bundle" "$scratch/input.wav" "$scratch/$format-host" 40 >/dev/null || fail "vardle-host"
    compare "$format at 40 m, reopened" "$scratch/$format-fixed-out"/*.wav "$scratch/$format-host-40m.wav"

    # Ardour reads the lane at the start of each block of 1024 samples. It hands an LV2 property
    # change over at that start; a VST3 parameter change at its own offset inside the block, and the
    # framework's VST3 client applies the block's last value from the block's start, so there the
    # step is heard from the start of the block that holds the point (1024 samples earlier). vardle-host
    # applies each change at its own sample, so it is given those block starts.
    create_session "$scratch/$format-auto" auto "$format" 40 24576:8 49152:80 ||
        fail "$format: cannot make the automated session"
    export_session "$scratch/$format-auto" auto "$scratch/$format-auto-out" || fail "$format: no export"
    if [ "$format" = LV2 ]; then at=(--at 24576:8 --at 49152:80); else at=(--at 23552:8 --at 48128:80); fi
    "$host" --float --block 1024 "${at[@]}" "$bundle" "$scratch/input.wav" "$scratch/$format-auto-host" 40 \
        >/dev/null || fail "vardle-host"
    compare "$format automated 40, 8, 80 m" "$scratch/$format-auto-out"/*.wav "$scratch/$format-auto-host-40m.wav"
done
echo "Ardour runs: $(($(date +%s) - start)) s"
[ "$failures" -eq 0 ] || fail "$failures comparison(s) failed"
echo "OK: Ardour renders both plug-in files as vardle-host does"
