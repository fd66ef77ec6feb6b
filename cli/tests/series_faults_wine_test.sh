#!/usr/bin/env bash
# veltor-cli.exe under Wine against the emulator: the series keeps its
# promises where a line engineer found it broke them. A log on a full disk
# (a small tmpfs) leaves no dongle finished without its record; a dongle
# whose read-only step failed never looks finished; the last dongle left in
# for a new run with a new log and a file without user ID is neither written
# again nor failed; a provision file saved as UTF-8 is refused before any
# dongle is touched; a library whose UID depends on the protect flag makes at
# most one dongle read-only for a wrong file.
#
# Usage: series_faults_wine_test.sh CLI_EXE ROCKEY2_DLL TOOL [TOOL_ARGS...]
#   TOOL is rk2emu (native), or wine-exec.sh and rk2emu.exe.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_setup.sh" veltor-faults-test "$@"
mnt=
umount_small_disk() { if [ -n "$mnt" ]; then umount "$mnt" 2>/dev/null || true; rmdir "$mnt" 2>/dev/null || true; fi; }
trap 'umount_small_disk; cleanup' EXIT

expect_in() {  # expect_in FILE TEXT
  grep -qF -- "$2" "$1" || fail "$1 lacks '$2': $(cat "$1")"
}
blocks=("Product F" "licence 0003" "block two" "" "the last block")
make_rk2 product.RK2 "faults seed" "" "${blocks[@]}"
uid=$(emu uid "faults seed")

# series NAME ARGS...: starts a series in the background, its events (JSON) in
# NAME.events and standard error in NAME.err.
series() {
  local name=$1
  shift
  : >"$name.events"
  env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine "$cli" --json provision "$@" </dev/null >"$name.events" 2>"$name.err" &
  cli_pid=$!
  events=$name.events
}
# wait_event N PATTERN: until the events hold N lines with PATTERN.
wait_event() {
  local n=$1 pattern=$2
  for _ in $(seq 300); do
    [ "$(grep -c -- "$pattern" "$events" || true)" -ge "$n" ] && return 0
    kill -0 "$cli_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "no event $n of '$pattern': $(cat "$events")"
  return 1
}
# ended WANT: waits for the series and checks its exit code.
ended() {
  local rc=0
  wait "$cli_pid" || rc=$?
  cli_pid=
  [ "$rc" = "$1" ] || fail "the series ended with $rc, not $1: $(cat "$events")"
}
# A dongle's blocks, one line each.
blocks_of() { local b; for b in 0 1 2 3 4; do emu read-block "$1" "$b"; echo; done; }
is_finished() {  # is_finished HID: holds the file's five blocks
  [ "$(blocks_of "$1")" = "$(printf '%s\n' "${blocks[@]}")" ]
}

echo "== a log on a full disk: the next dongle is not touched, the finished one has its record"
mnt=$(mktemp -d /tmp/veltor-small-disk.XXXXXX)
if mount -t tmpfs -o size=64k tmpfs "$mnt" 2>/dev/null; then
  emu init --empty --force >/dev/null
  emu attach --hid 2b0000f1 >/dev/null
  series full product.RK2 --count 3 --log "Z:${mnt//\//\\}\\full.jsonl" --timeout 20
  wait_event 1 '"event":"replug"'
  emu detach 2b0000f1 >/dev/null; sleep 0.3; emu replug 2b0000f1 >/dev/null
  wait_event 1 '"awaiting":"removal"'
  # The disk fills up while the first dongle goes to the done pile.
  dd if=/dev/zero of="$mnt/filler" bs=1k 2>/dev/null || true
  emu detach 2b0000f1 >/dev/null
  emu attach --hid 2b0000f2 >/dev/null
  ended 1
  expect_in "$events" '"event":"logFailed"'
  [ "$(grep -c '"result":"ok"' "$mnt/full.jsonl")" = 1 ] || fail "the log lacks the first dongle's record: $(cat "$mnt/full.jsonl")"
  grep -q '"event":"dongle".*"result":"ok"' "$events" || fail "the first dongle was not shown OK"
  [ "$(emu read-block 2b0000f2 0)" = "" ] || fail "the dongle after the full disk was written"
  expect_in "$events" '"provisioned":1,"failed":0,'
  umount_small_disk
  mnt=
else
  echo "   (no tmpfs can be mounted here: the full disk is left to the native tests)"
fi

echo "== the read-only step fails: the dongle stays writable and is done again, never sent to the done pile"
emu init --empty --force >/dev/null
emu attach --hid 2b0000a1 >/dev/null
series ro-fails product.RK2 --protect ro --yes --count 1 --log ro.jsonl --timeout 20
wait_event 1 '"event":"replug"'
emu inject RY2_GenUID -1 --times 1 >/dev/null
emu detach 2b0000a1 >/dev/null; sleep 0.3; emu replug 2b0000a1 >/dev/null
wait_event 1 '"event":"dongle"'
grep -q '"event":"dongle".*"result":"failed","step":"protect"' "$events" || fail "the protect step did not fail: $(cat "$events")"
# The same dongle back: taken up again (not "already finished"), and made read-only.
wait_event 1 '"awaiting":"removal"'
emu detach 2b0000a1 >/dev/null; sleep 0.3; emu replug 2b0000a1 >/dev/null
# It has the UID already: it answers at once, nothing to re-plug.
wait_event 2 '"event":"dongle"'
wait_event 2 '"awaiting":"removal"'
emu detach 2b0000a1 >/dev/null
ended 0
if grep -q '"event":"alreadyProvisioned"' "$events"; then fail "the writable dongle went to the done pile"; fi
grep -q '"event":"dongle".*"result":"ok".*"redoes":1' "$events" || fail "the dongle was not done again: $(cat "$events")"
emu --json list | grep -q '"hid":"2b0000a1".*"protected":true' || fail "the dongle is not read-only: $(emu list)"

echo "== the last dongle left in, a new run with a new log and a file without user ID: not written again"
for protect in rw ro; do
  emu init --empty --force >/dev/null
  emu attach --hid 2b0000b1 >/dev/null
  series last-$protect product.RK2 --protect $protect --yes --count 1 --log first-$protect.jsonl --timeout 3
  wait_event 1 '"event":"replug"'
  emu detach 2b0000b1 >/dev/null; sleep 0.3; emu replug 2b0000b1 >/dev/null
  wait_event 1 '"event":"remove"'
  # Nobody takes it out: the count was reached, the series is complete.
  ended 0
  series again-$protect product.RK2 --protect $protect --yes --count 1 --log second-$protect.jsonl --timeout 3
  wait_event 1 '"event":"alreadyProvisioned"'
  ended 4
  [ ! -s second-$protect.jsonl ] || fail "$protect: the finished dongle got a record: $(cat second-$protect.jsonl)"
  is_finished 2b0000b1 || fail "$protect: the finished dongle changed"
  if grep -q '"event":"writing"' "$events"; then fail "$protect: the finished dongle was written again"; fi
done

echo "== a provision file saved as UTF-8: refused with the block and the byte"
emu init --force >/dev/null
before=$(cat "$state")
# "ab안녕" saved as UTF-8: its third byte starts no character of code page 949.
make_rk2 utf8.RK2 "faults seed" "" "Product F" "$(printf 'ab\xec\x95\x88\xeb\x85\x95')" "" "" ""
rc=0
env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine "$cli" provision utf8.RK2 --count 1 --log u.jsonl --timeout 5 \
  </dev/null >out.txt 2>err.txt || rc=$?
[ "$rc" = 2 ] || fail "a UTF-8 file ended with $rc, not 2: $(cat err.txt)"
# At a Korean station the refusal is the operator's: Korean, code page 949.
iconv -f CP949 -t UTF-8 err.txt > err-utf8.txt || fail "the refusal is no code page 949 text: $(cat err.txt)"
expect_in err-utf8.txt "utf8.RK2 파일로는 시작하지 않습니다. 아무것도 쓰지 않았습니다: 블록 1: "
expect_in err-utf8.txt "2번째 바이트부터 코드 페이지 949의 글자가 아닙니다"
[ "$(cat "$state")" = "$before" ] || fail "a refused file changed the dongle"

echo "== a library whose UID depends on the protect flag, the file's user ID the writable UID: one dongle read-only"
emu init --empty --force >/dev/null
emu option uid-from seed-and-protect >/dev/null
emu attach --hid 2b0000c1 >/dev/null
make_rk2 wrong.RK2 "faults seed" "$uid" "${blocks[@]}"
series wrong wrong.RK2 --protect ro --yes --count 2 --log wrong.jsonl --timeout 10
wait_event 1 '"event":"replug"'
emu detach 2b0000c1 >/dev/null; sleep 0.3; emu replug 2b0000c1 >/dev/null
ended 2
grep -q '"result":"failed","step":"file-user-id"' wrong.jsonl || fail "the wrong file was not named: $(cat wrong.jsonl)"
[ "$(emu --json list | grep -o '"protected":true' | wc -l)" -le 1 ] || fail "more than one dongle read-only: $(emu list)"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "the series' promises under Wine: all checks passed"
