#!/usr/bin/env bash
# The LV2 plug-in in a real LV2 host: jalv's GTK host on JACK's dummy backend shows the plug-in's
# window. Run it on a display of its own (scripts/lib/own-display): it pictures the whole screen.
#   jalv_ui.sh BUNDLE URI OUTPUT-DIR
# Leaves OUTPUT-DIR/jalv-screen.png (the screen with jalv's window), the same after a drag on the pull
# tab, and the hosts' logs.
set -euo pipefail
bundle="$1" uri="$2" out="$3"
design_size=720x540
min_colours=1000

fail() {
    echo "FAIL: $*"
    for log in "$out"/*.log; do
        [ -s "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
    done
    exit 1
}
ok() { echo "ok  : $*"; }

for tool in jackd jack_wait jalv.gtk3 xdotool xwininfo import convert; do
    command -v "$tool" >/dev/null || fail "$tool is missing (Debian packages jackd2, jalv, xdotool, x11-utils, imagemagick)"
done
[ -n "${DISPLAY:-}" ] || fail "no X display"

# jalv finds plug-ins through lilv, which also reads ~/.lv2: a scratch home holds only this bundle.
rm -rf "$out"
mkdir -p "$out/home/.lv2"
ln -s "$bundle" "$out/home/.lv2/Vardle.lv2"
export HOME="$out/home" LV2_PATH="$out/home/.lv2" NO_AT_BRIDGE=1
# A JACK server of this test's own, by name, so a user's server is left alone. JACK keeps the names
# of its servers in a small machine-wide table and frees an entry when a server of the same name
# starts after one that died, so the name is the display's (each concurrent run has its own display,
# and display numbers come round again) rather than one that is new every time.
export JACK_DEFAULT_SERVER="vardle-jalv-display-${DISPLAY#:}"

pids=()
cleanup() {
    # SIGINT, not SIGTERM: only then do jackd and its clients take their entries out of JACK's tables.
    local pid
    for pid in "${pids[@]}"; do
        kill -INT "$pid" 2>/dev/null || continue
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$out/jackd.log" 2>&1 &
pids+=($!)
timeout 20 jack_wait -w -t 15 >/dev/null 2>&1 || fail "JACK's dummy server did not start"
ok "JACK's dummy server runs"

# --dump prints what passes between the plug-in and its window, the distance among it.
stdbuf -oL jalv.gtk3 --dump "$uri" >"$out/jalv.log" 2>&1 &
jalv=$!
pids=("$jalv" "${pids[@]}") # jalv stops before its server
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vardle$' | head -n 1) ||
    fail "jalv's window \"Vardle\" did not appear within 30 s"
ok "jalv shows its window \"Vardle\" (window $window)"
sleep 3 # the plug-in's window paints and its animation settles
kill -0 "$jalv" 2>/dev/null || fail "jalv ended"

import -window root "$out/jalv-screen.png" || fail "cannot picture the screen"
ok "screenshot: $out/jalv-screen.png"

# The plug-in's own window is nested in jalv's (suil embeds it): its size and its place on the screen.
# xwininfo -tree lines end in "WxH+x+y  +X+Y" (size, place in the parent, place on the screen).
tree=$(xwininfo -tree -id "$window")
plugin_window=$(awk -v size="$design_size" '
    $0 ~ /[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+$/ {
        geometry = $(NF - 1); screen = $NF
        split(geometry, g, "+")
        if (g[1] == size) { print g[1] screen; exit }
    }' <<<"$tree")
[ -n "$plugin_window" ] || fail "no $design_size window inside jalv's:
$tree"
ok "the plug-in's window inside jalv's is $design_size, on the screen at ${plugin_window#"$design_size"}"

# A painted street has thousands of colours; a panel of sliders and text a few hundred at most.
colours=$(convert "$out/jalv-screen.png" -crop "$plugin_window" +repage -format '%k' info:)
convert "$out/jalv-screen.png" -crop "$plugin_window" +repage "$out/jalv-plugin-window.png"
[ "$colours" -ge "$min_colours" ] ||
    fail "the plug-in's window shows $colours colours, not a painted scene (at least $min_colours): see $out/jalv-plugin-window.png"
ok "the plug-in's window shows a painted scene: $colours colours ($out/jalv-plugin-window.png)"
kill -0 "$jalv" 2>/dev/null || fail "jalv ended"

# The pull tab, dragged down 90 pixels with the real pointer from its centre, sends the musician half
# the range further away: from the default 16 m to 16 x 10^0.5 m (about 50.6 m).
distances() { # every distance the plug-in has reported to jalv so far
    awk '/patch:property <[^>]*:distance>/ { d = 1; next }
         d && /patch:value/ { gsub(/[^0-9.]/, "", $2); print $2; d = 0 }' "$out/jalv.log"
}
before=$(distances | wc -l)
read -r px py <<<"$(tr 'x+' '  ' <<<"${plugin_window#"$design_size"}" | awk '{ print $1 + 522, $2 + 439 }')"
xdotool mousemove --sync "$px" "$py" && sleep 0.2 && xdotool mousedown 1 && sleep 0.2 ||
    fail "cannot press the pointer on the pull tab"
for step in 1 2 3 4 5 6 7 8 9; do
    xdotool mousemove --sync "$px" $((py + 10 * step))
    sleep 0.1
done
sleep 0.3
xdotool mouseup 1
sleep 1
metres=$(distances | tail -n +$((before + 1)) | tail -n 1)
[ -n "$metres" ] || fail "a drag on the pull tab reported no distance to jalv"
awk -v m="$metres" 'BEGIN { e = log(m / (16 * sqrt(10))) / log(10); exit !(e < 0.012 && e > -0.012) }' ||
    fail "a 90-pixel drag on the pull tab from 16 m set $metres m (expected 50.6 m)"
ok "a 90-pixel drag on the pull tab from 16 m sets $metres m in jalv (expected 50.6 m)"
import -window root "$out/jalv-screen-after-drag.png" || fail "cannot picture the screen"
kill -0 "$jalv" 2>/dev/null || fail "jalv ended"
ok "jalv still runs"
