#!/usr/bin/env bash
# Benchmark of veltor-cli's series of dongles. Prints each figure with its
# target and a pass/MISS word; asserts nothing, fails only when a figure cannot
# be taken. The operator (cli_bench, Operator.h) acts 0.3 s (give or take
# 50 ms) after each of the tool's prompts: plugs in a new dongle, re-plugs it,
# takes it out, the last one too.
#   - natively, against the emulator's core (build/native/cli/bench/cli_bench):
#     the poll interval in a wait's quick phase and when idle, the processor
#     time while idle, how soon the operator's acts are noticed, where the
#     seconds per dongle go, the tool's own work against the library's calls,
#     and a library whose RY2_Find takes 5 ms;
#   - under Wine, the real veltor-cli.exe against Rockey2.dll (cli_bench runs
#     it, plays the operator and sees its library calls through the emulator's
#     lock file): the poll intervals and the processor time while waiting idle
#     (the program and the prefix's wineserver, from the difference of a 12 s
#     and a 22 s wait), how soon acts are noticed, and the seconds per dongle.
#
#   bench-cli.sh [DONGLES]   dongles of each series (default 8)
#
# Builds what it runs in build/native and build/win64 (VELTOR_BUILD names
# another folder), uses the project's Wine prefix (VELTOR_WINEPREFIX names
# another) and stops its server at the end.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
source "$here/wine-env.sh"
BUILD=${VELTOR_BUILD:-$BUILD}
dongles=${1:-8}
case $dongles in '' | *[!0-9]* | 0) echo "usage: bench-cli.sh [DONGLES]" >&2; exit 2 ;; esac

ensure_packages || exit 1
{ configure_native && cmake --build "$BUILD/native" -j2 --target cli_bench rk2emu; } >/dev/null || exit 1
{ configure_win64 && cmake --build "$BUILD/win64" -j2 --target veltor-cli Rockey2; } >/dev/null || exit 1
"$here/prepare-prefix.sh" || exit 1
# A console program needs no display: only the prefix's server, kept running
# so that each start is quick.
wineserver -p 2>/dev/null

status=0
bench=$BUILD/native/cli/bench/cli_bench
echo
echo "veltor-cli, natively against the emulator's core:"
"$bench" "$dongles" | sed 's/^/  /' || status=1

cli=$BUILD/win64/bin/veltor-cli.exe
# The log on disk, as at a station; the library and its state file in memory
# where the machine has it, so that the operator's acts are as quick as a plug
# (cli_bench says why).
logs=$(mktemp -d /tmp/veltor-cli-bench.XXXXXX)
tmp=$(mktemp -d /dev/shm/veltor-cli-bench.XXXXXX 2>/dev/null) || tmp=$(mktemp -d /tmp/veltor-cli-bench.XXXXXX)
trap 'rm -rf "$tmp" "$logs"; wineserver -k 2>/dev/null' EXIT
cd "$tmp" || exit 1
cp "$BUILD/win64/emulator/dll/Rockey2.dll" .
cp "$VELTOR_ROOT/docs/sample.RK2" .
emu() { "$BUILD/native/emulator/bin/rk2emu" --state "$tmp/rk2emu.state" "$@" >/dev/null; }
cli_run() { env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine "$cli" "$@"; }
provision=(env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine "$cli" --json provision sample.RK2 --log "$logs/w.jsonl")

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
# wait_idle SECONDS: veltor-cli waits that long with nothing attached; prints
# its polls, the median poll interval in the quick phase and when idle (ms),
# its processor seconds and the wineserver's ticks meanwhile.
wait_idle() {
  local before after line
  emu init --empty --force
  rm -f "$logs/w.jsonl"
  before=$(server_ticks)
  line=$("$bench" wine "$tmp" 0 -- "${provision[@]}" --timeout "$1") || return 1
  after=$(server_ticks)
  echo "$line $((after - before))"
}

echo
echo "veltor-cli.exe under Wine against Rockey2.dll:"
emu init --empty --force
cli_run find >/dev/null 2>&1  # the first start of the prefix is not measured
short=$(wait_idle 12) && long=$(wait_idle 22)
if [ -n "$short" ] && [ -n "$long" ]; then
  read -r _ _ _ short_cpu short_ticks <<<"$short"
  read -r polls quick idle long_cpu long_ticks <<<"$long"
  # The prefix's own processes (the desktop, services) keep the server busy too.
  idle_before=$(server_ticks); sleep 10; idle_after=$(server_ticks)
  awk -v n="$polls" -v q="$quick" -v i="$idle" 'BEGIN {
    printf "  waiting 22 s with nothing attached: %d polls, one every %.1f ms in the quick phase (its first 5 s; the plan: 15 ms), every %.1f ms when idle (from 10 s on; the plan: 250 ms)\n", n, q, i }'
  awk -v a="$short_cpu" -v b="$long_cpu" -v c="$short_ticks" -v d="$long_ticks" \
      -v i="$((idle_after - idle_before))" -v hz="$(getconf CLK_TCK)" 'BEGIN {
    p = (b - a) / 10 * 100; s = ((d - c) - i) / hz / 10 * 100; if (s < 0) s = 0
    printf "  processor time while waiting idle: the program %.2f%% of a core, the wineserver for it %.2f%% (its idle %.2f%% taken off; together %.2f%%; a 22 s wait less a 12 s one; target: under 1%%) %s\n", p, s, i / hz / 10 * 100, p + s, (p + s < 1) ? "pass" : "MISS" }'
else
  echo "  waiting: not measured; the tool said:"
  tail -n 3 tool-stderr.txt 2>/dev/null | sed 's/^/    /'
  status=1
fi

emu init --empty --force
rm -f "$logs/w.jsonl"
"$bench" wine "$tmp" "$dongles" -- "${provision[@]}" --count "$dongles" --timeout 30 | sed 's/^/  /' || status=1
exit $status
