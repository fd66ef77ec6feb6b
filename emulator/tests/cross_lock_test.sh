#!/usr/bin/env bash
# Two processes on one state file, one of them the library under Wine:
#   - the peer (a Windows program with Rockey2.dll loaded) counts block 1 of
#     dongle 1 up through the library, and checks each time that its last
#     write is still there;
#   - meanwhile the tool writes block 0 COUNT times in one batch, each write a
#     compare-and-set on the value it wrote before.
# A lost update on either side fails the test; so does a run in which the two
# never wrote at the same time.
# Usage: cross_lock_test.sh WINE_EXEC PEER_EXE ROCKEY2_DLL COUNT TOOL [TOOL_ARGS...]
set -euo pipefail
wine_exec=$1 peer=$2 dll=$3 count=$4
shift 4
tool=("$@")

tmp=$(mktemp -d /tmp/rk2emu-lock.XXXXXX)
peer_pid=
cleanup() {
  if [ -n "$peer_pid" ]; then kill "$peer_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir "$tmp/lib"
cp "$dll" "$tmp/lib/Rockey2.dll"
state=$tmp/rk2emu.state
t() { "${tool[@]}" --state "$state" "$@"; }

t init >/dev/null
"$wine_exec" "$peer" "$tmp/lib" "$state" 1 "$count" "$tmp/stop" >"$tmp/peer.log" 2>&1 &
peer_pid=$!

# Start writing only once the peer writes: the library is loaded and running.
for _ in $(seq 600); do
  [ -n "$(t read-block 1 1)" ] && break
  kill -0 "$peer_pid" 2>/dev/null || { echo "peer ended early:"; cat "$tmp/peer.log"; exit 1; }
  sleep 0.1
done
before=$(t read-block 1 1)
[ -n "$before" ] || { echo "the peer never wrote"; exit 1; }

prev=
for i in $(seq "$count"); do
  echo "write-block 1 0 --expect-text '$prev' --text $i"
  prev=$i
done >"$tmp/batch"
start=$(date +%s.%N)
t batch <"$tmp/batch" >/dev/null
end=$(date +%s.%N)
during=$(t read-block 1 1)
touch "$tmp/stop"

rc=0
wait "$peer_pid" || rc=$?
peer_pid=
cat "$tmp/peer.log"
[ "$rc" -eq 0 ] || { echo "FAIL: the peer failed ($rc)"; exit 1; }

tool_block=$(t read-block 1 0)
peer_block=$(t read-block 1 1)
peer_writes=$(sed -n 's/^peer: \([0-9]*\) writes.*/\1/p' "$tmp/peer.log")
echo "tool: $count writes in $(awk "BEGIN{printf \"%.1f\", $end - $start}") s; the peer went from $before to $during meanwhile, $peer_writes in all"
[ "$tool_block" = "$count" ] || { echo "FAIL: block 0 holds '$tool_block', not $count"; exit 1; }
[ "$peer_block" = "$peer_writes" ] || { echo "FAIL: block 1 holds '$peer_block', the peer wrote $peer_writes"; exit 1; }
[ "$during" -gt "$before" ] || { echo "FAIL: the peer did not write while the tool wrote"; exit 1; }
