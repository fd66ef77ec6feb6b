#!/usr/bin/env bash
# Benchmark of veltor-cli's production loop. Prints, with a pass/miss word
# beside each target; asserts nothing, fails only when a figure cannot be taken:
#   - natively, against the emulator's core (build/native/cli/bench/cli_bench):
#     the poll interval and processor time while waiting, how soon an insertion,
#     removal or re-plug is noticed, and the tool's own work per dongle against
#     the time of the library calls;
#   - under Wine, the real veltor-cli.exe against Rockey2.dll: polls per second
#     and processor time while it waits (the program and the prefix's wineserver,
#     from the difference of a 2 s and a 12 s wait), and how soon it notices a
#     dongle plugged in or pulled out by rk2emu.
#
#   bench-cli.sh [DONGLES]   dongles of the native series (default 8)
#
# Builds in build/native and build/win64 (VELTOR_BUILD names another folder),
# uses the project's Wine prefix (VELTOR_WINEPREFIX names another) and stops its
# server at the end.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
source "$here/wine-env.sh"
BUILD=${VELTOR_BUILD:-$BUILD}
dongles=${1:-8}
case $dongles in '' | *[!0-9]* | 0) echo "usage: bench-cli.sh [DONGLES]" >&2; exit 2 ;; esac

ensure_packages || exit 1
build_native >/dev/null || exit 1
build_win64 >/dev/null || exit 1
"$here/prepare-prefix.sh" || exit 1
# A console program needs no display: only the prefix's server, kept running
# so that each start is quick.
wineserver -p 2>/dev/null

status=0
echo
echo "veltor-cli, natively against the emulator's core ($dongles dongles):"
"$BUILD/native/cli/bench/cli_bench" "$dongles" | sed 's/^/  /' || status=1

cli=$BUILD/win64/bin/veltor-cli.exe
tmp=$(mktemp -d /tmp/veltor-cli-bench.XXXXXX)
trap 'rm -rf "$tmp"; wineserver -k 2>/dev/null' EXIT
cd "$tmp" || exit 1
cp "$BUILD/win64/emulator/dll/Rockey2.dll" .
cp "$VELTOR_ROOT/docs/sample.RK2" .
emu() { "$BUILD/native/emulator/bin/rk2emu" --state "$tmp/rk2emu.state" "$@" >/dev/null; }
cli_run() { env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine "$cli" "$@"; }

# Processor ticks of the wineserver that serves the project's prefix: it works
# in a folder named after the prefix's device and inode.
server_ticks() {
  local dir p
  dir=server-$(printf '%x' "$(stat -c %d "$WINEPREFIX")")-$(printf '%x' "$(stat -c %i "$WINEPREFIX")")
  for p in /proc/[0-9]*; do
    case $(cat "$p/comm" 2>/dev/null) in wineserver*) ;; *) continue ;; esac
    [ "$(basename "$(readlink "$p/cwd" 2>/dev/null)")" = "$dir" ] || continue
    awk '{ print $14 + $15 }' "$p/stat"
    return 0
  done
  echo 0
}
# cpu_of SECONDS: processor seconds of veltor-cli waiting that long with no dongle.
cpu_of() {
  local before after
  before=$(server_ticks)
  TIMEFORMAT='%U %S'
  { time cli_run provision sample.RK2 --log w.jsonl --timeout "$1" >/dev/null 2>&1; } 2>cpu.txt
  after=$(server_ticks)
  awk -v s="$before" -v e="$after" -v hz="$(getconf CLK_TCK)" '{ printf "%.3f %.3f\n", $1 + $2, (e - s) / hz }' cpu.txt
}

echo
echo "veltor-cli.exe under Wine against Rockey2.dll:"
emu init --empty --force
cli_run find >/dev/null 2>&1  # the first start of the prefix is not measured
read -r short_cpu short_server < <(cpu_of 2)
read -r long_cpu long_server < <(cpu_of 12)
# The prefix's own processes (the desktop, services) keep the server busy too.
idle_before=$(server_ticks); sleep 10; idle_after=$(server_ticks)
awk -v a="$short_cpu" -v b="$long_cpu" -v c="$short_server" -v d="$long_server" \
    -v i="$(( idle_after - idle_before ))" -v hz="$(getconf CLK_TCK)" 'BEGIN {
  p = (b - a) / 10 * 100; s = (d - c - i / hz) / 10 * 100; if (s < 0) s = 0
  printf "  processor time while waiting: the program %.2f%% of a core, the wineserver for it %.2f%% (its idle %.2f%% taken off; together %.2f%%; target: under 1%%) %s\n", p, s, i / hz / 10 * 100, p + s, (p + s < 1) ? "pass" : "MISS" }'

# Each poll is one RY2_Find; an injected answer counts them down in the state file.
emu attach
emu inject RY2_Find 0 --times 100000
cli_run provision sample.RK2 --log w.jsonl --timeout 5 >/dev/null 2>&1
left=$(sed -n 's/^inject RY2_Find 0 \([0-9]*\)$/\1/p' "$tmp/rk2emu.state")
if [ -n "$left" ]; then
  polls=$((100000 - left))
  awk -v n="$polls" 'BEGIN { printf "  polls while waiting 5 s: %d, one every %.0f ms (target: at most every 100 ms) %s\n", n, 5000 / n, (5000 / n >= 99) ? "pass" : "MISS" }'
else
  echo "  polls while waiting: not measured (no injection count in the state file)"
  status=1
fi
emu clear-injections

# How soon the program notices: from the moment rk2emu has changed the state
# file to the program's event in its output file.
emu init --empty --force
now_ms() { date +%s%3N; }
cli_run --json provision sample.RK2 --log w.jsonl --count 3 --timeout 30 >events.txt 2>/dev/null &
cli_pid=$!
until_event() {  # until_event N PATTERN: prints the time it appeared
  local deadline=$(($(now_ms) + 20000))
  while [ "$(grep -c -- "$2" events.txt)" -lt "$1" ]; do
    [ "$(now_ms)" -lt "$deadline" ] || { echo -1; return; }
    sleep 0.01
  done
  now_ms
}
insert=() remove=()
until_event 1 '"waiting for dongle 1' >/dev/null
for n in 1 2 3; do
  sleep 0.3
  hid=$(printf '3000000%d' "$n")
  emu attach --hid "$hid"; t=$(now_ms)
  insert+=($(($(until_event "$n" '"event":"writing"') - t)))
  until_event "$n" '"event":"replug"' >/dev/null
  emu detach "$n"; sleep 0.3; emu replug "$n"
  until_event "$n" '"event":"dongle"' >/dev/null
  [ "$n" = 3 ] && break
  sleep 0.3
  emu detach "$n"; t=$(now_ms)
  remove+=($(($(until_event 1 "\"waiting for dongle $((n + 1))") - t)))
done
wait "$cli_pid" || status=1
echo "  noticed a dongle plugged in after (ms, to the first step's event): ${insert[*]}"
echo "  noticed a dongle pulled out after (ms): ${remove[*]}"
printf '%s\n' "${insert[@]}" "${remove[@]}" | awk '{ if ($1 < 0) bad = 1; if ($1 > m) m = $1 }
  END { printf "  worst %d ms (target: within 200 ms; includes this script'"'"'s 10 ms look at the output) %s\n", m, (!bad && m < 200) ? "pass" : "MISS" }'
exit $status
