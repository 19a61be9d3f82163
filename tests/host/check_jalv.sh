#!/bin/bash
# jalv's GTK host, on JACK's dummy backend, is told the plug-in's distance by the plug-in itself from
# the first processed block: its dump of the plug-in's messages shows a patch:Set of the distance at
# exactly 16 (not 15.99999905, nor nothing until the value moves). The JACK server is started here,
# under a name of its own, and stopped afterwards; a virtual display is used when none is set.
# usage: check_jalv.sh BUNDLE-DIR URI SCRATCH-DIR
set -u
bundle="$1"; uri="$2"; scratch="$3"
rm -rf "$scratch" && mkdir -p "$scratch/lv2"
ln -s "$bundle" "$scratch/lv2/Vardle.lv2"
export LV2_PATH="$scratch/lv2"
export JACK_DEFAULT_SERVER="vardle-test-$$"
export JACK_NO_AUDIO_RESERVATION=1

# Each program runs in a process group of its own, so stopping it stops what it started too.
jackd_pid="" jalv_pid=""
cleanup() {
    [ -z "$jalv_pid" ] || { kill -- "-$jalv_pid" 2>/dev/null; wait "$jalv_pid" 2>/dev/null; }
    [ -z "$jackd_pid" ] || { kill -- "-$jackd_pid" 2>/dev/null; wait "$jackd_pid" 2>/dev/null; }
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$scratch/jalv.log" ] && cat "$scratch/jalv.log"; exit 1; }

setsid jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$scratch/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait -w -t 10 >/dev/null 2>&1 || { cat "$scratch/jackd.log"; fail "the JACK server did not start"; }

display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a -s "-screen 0 1280x800x24")
# Line-buffered, so the dump is there while jalv runs.
setsid "${display[@]}" stdbuf -oL -eL jalv.gtk3 -g -d "$uri" >"$scratch/jalv.log" 2>&1 &
jalv_pid=$!

found=""
for _ in $(seq 1 100); do
    if grep -A3 'a patch:Set' "$scratch/jalv.log" 2>/dev/null | grep -q 'patch:value'; then
        found=1
        break
    fi
    kill -0 "$jalv_pid" 2>/dev/null || break
    sleep 0.2
done
[ -n "$found" ] || fail "no patch:Set from the plug-in within 20 s"
# The plug-in's message, as jalv dumps it:
#   ## Plugin => UI (56 bytes) ##  ...  a patch:Set ; patch:property <URI:distance> ; patch:value "16.0"^^xsd:float .
message="$(awk '/^## Plugin => UI/ { keep = 1; text = "" } keep { text = text " " $0 } keep && /^[[:space:]]*$/ && text ~ /patch:Set/ { print text; exit }' "$scratch/jalv.log")"
echo "jalv received:$message"
grep -q "patch:property <$uri:distance>" <<<"$message" || fail "the patch:Set is not of the distance"
grep -q 'patch:value "16.0"^^xsd:float' <<<"$message" || fail "the distance announced is not exactly 16"
echo "OK: jalv's GTK host was told the distance, 16 m, by the plug-in"
