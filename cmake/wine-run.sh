#!/bin/sh
# wine-run.sh <prefix> <program.exe> [argument...]
# Runs a Windows program under Wine, quietly, in the given prefix (created
# on first use).
#
# Wine's background processes (its server and services) inherit the output
# of the process that starts them and outlive it. Started by the program,
# they would hold its output open, and whoever reads that output (ctest) would
# wait for them. So they are started here first, with their output going
# nowhere; the program then finds them running.
set -e
export WINEPREFIX="$1"
shift
export WINEDEBUG=-all
# Creating a prefix would otherwise offer to install Mono and Gecko.
export WINEDLLOVERRIDES="mscoree,mshtml="
/usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1
exec /usr/lib/wine/wine64 "$@"
