#!/bin/sh
# Debian's LV2 tools on the built bundle: lv2ls lists it under its URI, lv2info shows the ports a host
# connects ("in", "out", "latency", "freeWheeling", "enabled" and one audio port per channel of the
# stereo Input and Output), and lv2_validate, where installed, accepts its description.
# usage: check_lv2_bundle.sh BUNDLE-DIR URI SCRATCH-DIR
set -eu
bundle="$1"; uri="$2"; scratch="$3"
rm -rf "$scratch" && mkdir -p "$scratch"
ln -s "$bundle" "$scratch/Vardle.lv2"
export LV2_PATH="$scratch"
fail() { echo "FAIL: $*"; exit 1; }

lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri"
info="$(lv2info "$uri")"
echo "$info"
for symbol in in out latency freeWheeling enabled audio_in_1 audio_in_2 audio_out_1 audio_out_2; do
    echo "$info" | grep -Eq "^[[:space:]]*Symbol:[[:space:]]+$symbol\$" || fail "no port $symbol"
done
audio=$(echo "$info" | grep -c "lv2core#AudioPort" || true)
[ "$audio" -eq 4 ] || fail "expected 4 audio ports, found $audio"
echo "$info" | grep -q "Quorrin" || fail "maintainer Quorrin not shown"
ttl="$(cat "$bundle"/*.ttl)"
echo "$ttl" | grep -q 'doap:description "The track from across the street. One knob: how far away."' \
    || fail "description missing"
echo "$ttl" | grep -q 'doap:revision "0.1.0"' || fail "version 0.1.0 missing"

# lv2_validate (sord_validate against the installed LV2 vocabularies). The framework's generator
# writes a few statements the vocabularies do not allow: doap terms on a plug-in that is not declared
# a doap:Project, the UI's noUserResize and options interface in the wrong slots, and its program
# key as a preset property. Those are the framework's; anything else fails.
if command -v lv2_validate >/dev/null 2>&1 && command -v sord_validate >/dev/null 2>&1; then
    report="$(lv2_validate "$bundle"/*.ttl 2>&1 || true)"
    unexpected="$(echo "$report" | awk '
        /^error:/ { if (block != "") print block; block = $0; next }
        /^[[:space:]]*$/ { next }
        /^[[:space:]]/ && block != "" { block = block " " $0; next }
        { if (block != "") print block; block = "" }
        END { if (block != "") print block }' |
        grep -v -e 'doap#maintainer' -e 'doap#release' -e 'ui#noUserResize' -e 'options#interface' \
                -e 'vardle:Program' || true)"
    if [ -n "$unexpected" ]; then
        echo "$report"
        fail "lv2_validate: $unexpected"
    fi
    echo "lv2_validate: only the framework's known statements: $(echo "$report" | grep -c '^error:' || true) errors"
else
    echo "lv2_validate or sord_validate not installed: skipped"
fi
echo "OK: $uri"
