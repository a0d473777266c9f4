#!/bin/sh
# wine-run.sh <prefix> <program.exe> [argument...]
# Runs a Windows program under Wine in the given prefix (created on first
# use) and exits with the program's status.
#
# Wine's background processes (its server and services) inherit the output
# of the process that starts them and outlive it. Started by the program,
# they would hold its output open, and whoever reads that output (ctest) would
# wait for them. So they are started here first, with their output going
# nowhere; the program then finds them running.
set -e
# Wine refuses a relative prefix, so one given relative is taken from here.
case $1 in
/*) WINEPREFIX=$1 ;;
*) WINEPREFIX=$PWD/$1 ;;
esac
export WINEPREFIX
shift
# Quiet, except for the loader's own errors: a DLL that the program or one
# of its DLLs needs and that is not found is named on stderr.
export WINEDEBUG=-all,err+module
# Creating a prefix would otherwise offer to install Mono and Gecko. And by
# default an unhandled exception starts Wine's debugger, which races the
# crashing program for its exit status, so that a crash often exits 0.
# With the debugger disabled here, whatever the prefix's registry says, the
# program ends with the exception's code, every time.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
wine=/usr/lib/wine/wine64
# Starting them is only a courtesy to the caller, so a wineboot that fails
# must not fail the program; it is reported, though, in case the program
# then fails too. Runs in parallel (ctest -j) take turns at it, so that the
# first one creates the prefix alone; the programs then run side by side.
# The background processes must not inherit the lock (-o), or the next run
# would wait for them to end.
# Now and then wineboot exits with status 1 for no reason it gives (seen
# twice in many hundred runs), which would put the report below in the
# program's output: it gets a second try first.
mkdir -p "$(dirname "$WINEPREFIX")"
boot() {
    flock -o "$WINEPREFIX.lock" "$wine" wineboot </dev/null >/dev/null 2>&1
}
boot || boot ||
    echo "wine-run.sh: wineboot exited with status $?; running the program anyway" >&2
exec "$wine" "$@"
