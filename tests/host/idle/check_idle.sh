#!/usr/bin/env bash
# A host holding the plug-in, with no window and no audio, stays asleep: the idle host idles 2 s
# and fails when its threads woke more than 200 times in all, when the plug-in ran no message thread
# (then nothing was measured), or when that thread did not end after the last instance was freed.
#   check_idle.sh IDLE-HOST PLUGIN SCRATCH-DIR
# The LV2 hosts look in ~/.lv2 (and LV2_PATH) first: a scratch home holds only
# this bundle, so an installed copy is never measured in its place.
set -euo pipefail
host="$1" plugin="$2" scratch="$3"
rm -rf "$scratch"
mkdir -p "$scratch/home/.lv2"
case "$plugin" in
    *.lv2) ln -s "$plugin" "$scratch/home/.lv2/Vardle.lv2" ;;
esac
export HOME="$scratch/home" LV2_PATH="$scratch/home/.lv2"
exec "$host" "$plugin" --seconds 2 --settle 0.5 --max-wakeups 200 --expect-message-thread --unload-timeout 30
