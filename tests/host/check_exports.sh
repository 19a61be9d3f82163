#!/bin/sh
# A plug-in file exports its format's entry points and nothing else (no C++ runtime symbols that
# LV2 checkers fail, or that another plug-in in the same host could bind to).
# usage: check_exports.sh FILE SYMBOL...
set -eu
file="$1"; shift
actual="$(nm -D --defined-only --format=posix "$file" | awk '{ print $1 }' | sort | tr '\n' ' ')"
expected="$(printf '%s\n' "$@" | sort | tr '\n' ' ')"
if [ "$actual" != "$expected" ]; then
    echo "FAIL: $file exports: $actual"
    echo "      expected only: $expected"
    exit 1
fi
echo "OK: $file exports only: $actual"
