#!/usr/bin/env bash
# Runs a Windows program under the project's own Wine prefix with code page 949.
# Used by CTest for the Windows tests and by the run and test commands.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh"
exec env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine "$@"
