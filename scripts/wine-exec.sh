#!/usr/bin/env bash
# Runs a Windows program under the project's own Wine prefix with code page 949.
# Used by CTest for the Windows tests and by the run and test commands.
#
# The program's output goes through a file: Wine's helper processes (services,
# the desktop) are started by whichever program first needs them and keep its
# output open for as long as the prefix runs, so a pipe handed in by CTest would
# never be closed and CTest would wait forever.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh"
out=$(mktemp)
env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine "$@" >"$out" 2>&1
rc=$?
cat "$out"
rm -f "$out"
exit $rc
