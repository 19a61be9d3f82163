#!/bin/sh
# Runs a cross-built Windows program during the build. Quiet, no display needed, and its own wine
# prefix when the caller has not chosen one, so a build never touches the user's ~/.wine.
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=}"
export WINEDEBUG WINEDLLOVERRIDES
if [ -z "${WINEPREFIX:-}" ]; then
    WINEPREFIX="${TMPDIR:-/tmp}/vardle-wine-build-$(id -u)"
    export WINEPREFIX
fi
exec wine "$@"
