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

# The parameter's range and default are decimals (LV2 checkers reject integers for a float), and the
# maker has no mailbox that points at the description file itself.
echo "$ttl" | grep -q 'lv2:default 16.0 ;' && echo "$ttl" | grep -q 'lv2:minimum 8.0 ;' &&
    echo "$ttl" | grep -q 'lv2:maximum 80.0 \.' || fail "the distance's range is not written as decimals"
! echo "$ttl" | grep -q 'foaf:mbox <>' || fail "an empty mailbox names the description file"

# The class hosts built on lilv show (as lv2info prints it), read with the LV2 vocabularies
# installed (Debian's lv2-dev puts them in /usr/lib/lv2): the plug-in is a lv2:SimulatorPlugin, and
# its doap:Project type (which the vocabularies label "Project" and, in German, "Prijekt") is
# not taken for its class. The vocabularies are the bundles there without a binary.
echo "$ttl" | grep -q 'a lv2:Plugin , lv2:SimulatorPlugin , doap:Project ;' ||
    fail "the plug-in's types changed"
vocabularies=""
for dir in /usr/lib/lv2 /usr/local/lib/lv2; do
    if [ -f "$dir/schemas.lv2/doap.ttl" ] && [ -f "$dir/core.lv2/lv2core.ttl" ]; then
        vocabularies="$dir"
        break
    fi
done
if [ -n "$vocabularies" ]; then
    mkdir -p "$scratch/with-vocabularies"
    ln -s "$bundle" "$scratch/with-vocabularies/Vardle.lv2"
    for vocabulary in "$vocabularies"/*.lv2; do
        ls "$vocabulary" | grep -qE '\.(so|dll)$' || ln -s "$vocabulary" "$scratch/with-vocabularies/"
    done
    class="$(LV2_PATH="$scratch/with-vocabularies" lv2info "$uri" |
        sed -n 's/^[[:space:]]*Class:[[:space:]]*//p' | head -n 1)"
    [ "$class" = "Simulator Plugin" ] ||
        fail "with the LV2 vocabularies in $vocabularies, lilv shows the class as '$class'," \
             "not 'Simulator Plugin'"
    echo "class with the LV2 vocabularies installed: $class"
else
    echo "the LV2 vocabularies (Debian package lv2-dev) are not installed: the class check is skipped"
fi

# lv2_validate (sord_validate against the installed LV2 vocabularies). The build mends what the
# framework's generator writes wrongly where that is safe (cmake/Lv2Description.cmake); what stays
# is the UI's noUserResize listed among its extension data, which the framework's UI really answers.
# Anything else fails.
if command -v lv2_validate >/dev/null 2>&1 && command -v sord_validate >/dev/null 2>&1; then
    report="$(lv2_validate "$bundle"/*.ttl 2>&1 || true)"
    unexpected="$(echo "$report" | awk '
        /^error:/ { if (block != "") print block; block = $0; next }
        /^[[:space:]]*$/ { next }
        /^[[:space:]]/ && block != "" { block = block " " $0; next }
        { if (block != "") print block; block = "" }
        END { if (block != "") print block }' |
        grep -v -e 'lv2core#extensionData[[:space:]]*http://lv2plug.in/ns/extensions/ui#noUserResize' || true)"
    if [ -n "$unexpected" ]; then
        echo "$report"
        fail "lv2_validate: $unexpected"
    fi
    errors=$(echo "$report" | grep -c '^error:' || true)
    [ "$errors" -le 1 ] || fail "lv2_validate: $errors errors, expected at most the one above"
    echo "lv2_validate: $errors error(s), only the framework's UI extension data entry"
else
    echo "lv2_validate or sord_validate not installed: skipped"
fi
echo "OK: $uri"
