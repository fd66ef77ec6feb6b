#!/usr/bin/env bash
# The README's example "Preparing a series of dongles", run as written: its
# lines are taken from README.md and run from a repository folder whose
# build/demo is made as the run command makes it (the build trees and the Wine
# prefix are this repository's). Two dongles must be provisioned and logged.
#   readme_example_test.sh [BUILD]   BUILD holds the native and win64 trees (default build/)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/scripts/common.sh"
source "$root/scripts/wine-env.sh"
BUILD=$(cd "${1:-$BUILD}" && pwd)

tmp=$(mktemp -d /tmp/veltor-readme.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/build"
ln -s "$root/scripts" "$tmp/scripts"
ln -s "$root/docs" "$tmp/docs"
ln -s "$WINEPREFIX" "$tmp/build/wineprefix"
fill_demo "$tmp/build/demo"

# The lines between the markers, without the code fence.
sed -n '/^<!-- series-example -->$/,/^<!-- \/series-example -->$/p' "$root/README.md" |
  sed '1d;$d' | sed '1{/^```/d};${/^```/d}' >"$tmp/example.sh"
[ -s "$tmp/example.sh" ] || { echo "FAIL: no example between the markers in README.md"; exit 1; }

cd "$tmp"
rc=0
VELTOR_WINEPREFIX= timeout 300 bash -e example.sh >output.txt 2>&1 || rc=$?
cat output.txt
[ "$rc" = 0 ] || { echo "FAIL: the example ended with $rc"; exit 1; }
grep -q '^2 provisioned, 0 failed$' output.txt || { echo "FAIL: not two dongles provisioned"; exit 1; }
[ "$(grep -c '"result":"ok"' build/demo/series.jsonl)" = 2 ] || { echo "FAIL: the log lacks two good records"; exit 1; }
echo "README example: two dongles provisioned"
