#!/usr/bin/env bash
# veltor-cli.exe under Wine against the emulator's Rockey2.dll, with the
# plugging done by the emulator's own tool on the same state file, as an
# operator would: each command once, the exit codes, a bad configuration file,
# then provision for two dongles (re-plugs and a new dongle from this script)
# with the log checked record by record, verify of a provisioned dongle and of
# one changed behind the tool's back, one injected failure, and the report of
# the log the series made.
#
# Usage: cli_wine_test.sh CLI_EXE ROCKEY2_DLL TOOL [TOOL_ARGS...]
#   TOOL is rk2emu (native), or wine-exec.sh and rk2emu.exe.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_setup.sh" veltor-cli-test "$@"
emu init >/dev/null
# run EXPECTED_EXIT ARGS...: runs the tool, output in out.txt and err.txt.
run() {
  local want=$1 rc=0
  shift
  env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine "$cli" "$@" </dev/null >out.txt 2>err.txt || rc=$?
  [ "$rc" = "$want" ] || fail "veltor-cli $* ended with $rc, not $want: $(cat out.txt err.txt)"
}
expect_in() {  # expect_in FILE TEXT
  grep -qF -- "$2" "$1" || fail "$1 lacks '$2': $(cat "$1")"
}
# Each line of the file is one valid JSON value in valid UTF-8.
expect_json_lines() {
  python3 -c 'import json,sys
for line in open(sys.argv[1], "rb"): json.loads(line.decode("utf-8"))' "$1" 2>/dev/null ||
    fail "$1 holds a line that is no valid JSON in UTF-8: $(od -c "$1" | head -5)"
}

echo "== each command once"
run 0 find
expect_in out.txt "1 dongle attached"
run 0 --json find
expect_in out.txt '{"command":"find","ok":true,"dongles":1}'
run 0 check 0
expect_in out.txt "user ID 0: attached"
run 4 --json check 5
expect_in out.txt '"attached":false,"code":-301989870,"codeHex":"ee000012"'

# A Hangul text as code page 949 bytes: 안녕 is four bytes.
printf '\xbe\xc8\xb3\xe7 block one' >one.txt
run 0 write --uid 0 --block 1 --text-file one.txt
expect_in out.txt "block 1: 14 bytes written and verified"
[ "$(emu read-block 1 1 | od -An -tx1)" = "$(od -An -tx1 one.txt)" ] || fail "block 1 does not hold the file's bytes"
run 0 read --uid 0 --block 1
cmp -s out.txt one.txt || fail "read --block 1 gave $(od -An -tx1 out.txt)"
run 0 --json read --uid 0 --block 1
expect_in out.txt '"text":"안녕 block one","hex":"bec8b3e720626c6f636b206f6e65","bytes":14'
run 0 read --uid 0 --out backup.RK2
# A Hangul file name: whatever bytes Wine hands over (code page 949 where the
# Korean locale is installed), the line is valid JSON in UTF-8.
env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine "$cli" --json read --uid 0 --out 제품.RK2 </dev/null >out.txt 2>err.txt || true
expect_json_lines out.txt
tr -d '\r' <backup.RK2 | grep -Eq '^Value=[0-9A-F]{5388}$' || fail "backup.RK2 holds no whole value: $(head -c 200 backup.RK2)"
grep -q 'BEC8B3E720626C6F636B206F6E65' backup.RK2 || fail "backup.RK2 lacks block 1"

echo "== a result that cannot be written, texts that are no code page 949"
rc=0
env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine "$cli" read --uid 0 --block 1 </dev/null >/dev/full 2>err.txt || rc=$?
[ "$rc" = 1 ] || fail "read into a full disk ended with $rc, not 1: $(cat err.txt)"
expect_in err.txt "the result could not be written to standard output: error 112, the disk is full"
printf '\xef\xbb\xbf\xec\x95\x88\xeb\x85\x95' >bom.txt
printf 'ab\xec\x95\x88\xeb\x85\x95' >utf8.txt
run 2 write --uid 0 --block 2 --text-file bom.txt
expect_in err.txt "refused, nothing written: the text starts with a UTF-8 byte order mark"
run 2 --json write --uid 0 --block 2 --text-file utf8.txt
expect_in out.txt "not valid in the ANSI code page (949) at byte 2"
run 0 write --uid 0 --block 2 --text-file utf8.txt --raw
[ "$(emu read-block 1 2 | od -An -tx1)" = "$(od -An -tx1 utf8.txt)" ] || fail "--raw did not write the bytes as they are"
run 4 read --uid 5
expect_in err.txt "no attached dongle has user ID 5 (RY2_Open code"
run 2 --json read --uid 0 --block "$(printf '1\r\nveltor-cli: done')"
[ "$(wc -l <out.txt)" = 1 ] || fail "an argument made lines of its own: $(cat out.txt)"
expect_json_lines out.txt

echo "== refusals and exit codes"
before=$(cat "$state")
run 2 write --uid 0 --block 0 --text "$(head -c 513 /dev/zero | tr '\0' x)"
expect_in err.txt "refused, nothing written: the text has 513 bytes"
make_rk2 bad-sum.RK2 seed "" a b c d e 1
run 2 provision bad-sum.RK2 --count 1 --lang en
expect_in err.txt "refused bad-sum.RK2, nothing written: the value's checksum does not match"
make_rk2 long.RK2 seed "" a "$(head -c 513 /dev/zero | tr '\0' y)" c d e
run 2 provision long.RK2 --count 1 --lang en
expect_in err.txt "block 1: the text has 513 bytes"
[ "$(cat "$state")" = "$before" ] || fail "a refused command changed the dongle"
run 3 --library missing.dll find
expect_in err.txt "cannot load the library missing.dll (error 126"
emu detach 1 >/dev/null
run 4 read --uid 0
expect_in err.txt "no dongle attached"
emu replug 1 >/dev/null

echo "== provision two dongles"
make_rk2 product.RK2 "product seed" "" "Product X" "licence 0001" "$(printf '\xbe\xc8\xb3\xe7')" "" "last"
uid=$(emu uid "product seed")
log=$tmp/production.jsonl
env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine "$cli" --json provision product.RK2 --count 2 --log "$log" \
  --timeout 60 >events.txt 2>prov-err.txt &
cli_pid=$!

# wait_event N PATTERN: until the events hold N lines with PATTERN.
wait_event() {
  local n=$1 pattern=$2
  for _ in $(seq 600); do
    [ "$(grep -c -- "$pattern" events.txt || true)" -ge "$n" ] && return 0
    kill -0 "$cli_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "no event $n of '$pattern': $(cat events.txt prov-err.txt)"
  return 1
}
wait_event 1 '"event":"replug"'
# A second series on the same machine meanwhile: refused, naming the first.
run 5 provision product.RK2 --count 1 --log other.jsonl --lang en
expect_in err.txt "another provision is running on this machine (process "
expect_in err.txt "file product.RK2, log $log"
[ ! -e other.jsonl ] || fail "the refused series opened its log"
# The supervisor reads the log while the series writes it.
run 0 report "$log"
expect_in out.txt "0 records: 0 provisioned, 0 failed"
emu detach 1 >/dev/null
sleep 0.4
emu replug 1 >/dev/null
wait_event 1 '"event":"remove"'
emu detach 1 >/dev/null
sleep 0.4
emu attach --hid 2b0000aa >/dev/null
wait_event 2 '"event":"replug"'
emu detach 2 >/dev/null
sleep 0.4
emu replug 2 >/dev/null
# The last dongle is asked out like every other.
wait_event 2 '"event":"remove"'
emu detach 2 >/dev/null
rc=0
wait "$cli_pid" || rc=$?
cli_pid=
[ "$rc" = 0 ] || fail "provision ended with $rc: $(cat events.txt prov-err.txt)"
expect_in events.txt '"provisioned":2,"failed":0,"planned":2,"complete":true,'

# The block as written: its 512 bytes, zero-padded; gzip's trailer holds its CRC-32.
crc_of() {
  { printf '%s' "$1"; head -c $((512 - $(printf '%s' "$1" | LC_ALL=C wc -c))) /dev/zero; } |
    gzip -c | tail -c 8 | head -c 4 | od -An -tx4 | tr -d ' '
}
crcs="\"$(crc_of "Product X")\",\"$(crc_of "licence 0001")\",\"$(crc_of "$(printf '\xbe\xc8\xb3\xe7')")\",\"$(crc_of "")\",\"$(crc_of "last")\""
[ "$(wc -l <"$log")" = 2 ] || fail "the log has $(wc -l <"$log") lines, not 2"
seq=0
for hid in 2b000001 2b0000aa; do
  seq=$((seq + 1))
  record=$(sed -n "${seq}p" "$log")
  for part in "{\"seq\":$seq,\"time\":\"20" "\"hidHex\":\"$hid\",\"uid\":$uid,\"protect\":\"rw\"" \
              "\"blockCrc32\":[$crcs],\"result\":\"ok\",\"seconds\":"; do
    case $record in *"$part"*) ;; *) fail "record $seq lacks $part: $record" ;; esac
  done
  [[ $record =~ \"time\":\"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z\" ]] || fail "record $seq has no UTC time with milliseconds: $record"
  [ "$(emu read-block "$hid" 1)" = "licence 0001" ] || fail "dongle $hid block 1 holds '$(emu read-block "$hid" 1)'"
  emu --json list | grep -Eq "\"hid\":\"$hid\",\"attached\":[a-z]+,\"plugCount\":[0-9]+,\"uid\":$uid," ||
    fail "dongle $hid does not have UID $uid: $(emu list)"
done

expect_json_lines events.txt
first=$(head -n 1 "$log")
for part in '"station":"' '"run":"20' '"file":"product.RK2","configCrc32":"'; do
  case $first in *"$part"*) ;; *) fail "record 1 lacks $part: $first" ;; esac
done
case $first in *'"station":"",'*) fail "record 1 has no computer name: $first" ;; esac

echo "== verify: a provisioned dongle, then one changed behind the tool's back"
emu replug 2 >/dev/null  # the last dongle of the series, taken out, plugged in again
make_rk2 product-uid.RK2 "product seed" "$uid" "Product X" "licence 0001" "$(printf '\xbe\xc8\xb3\xe7')" "" "last"
before=$(cat "$state")
run 0 verify product-uid.RK2
expect_in out.txt "all 5 blocks equal the file"
run 0 --json verify product.RK2 --uid "$uid"
expect_in out.txt '"ok":true,'
expect_json_lines out.txt
run 2 verify product.RK2
expect_in err.txt "the file has no user ID; give one with --uid"
run 4 verify product.RK2 --uid 12345
[ "$(cat "$state")" = "$before" ] || fail "verify changed the dongle"
emu write-block 2b0000aa 1 --text "licence 0002" >/dev/null
run 1 verify product-uid.RK2
expect_in out.txt "block 1: differs from the file at byte 11"
expect_in out.txt "1 of 5 blocks differ from the file"

echo "== --protect ro from a script without --yes: refused"
run 2 provision product.RK2 --protect ro --count 1 --log "$log" --lang en
expect_in err.txt "confirm with --yes"

echo "== an injected failure, appended to the same log"
# A new dongle: the log names this file's UID, so the changed one would be
# looked at first and the injected failure spent on that look.
emu detach 2b0000aa >/dev/null
emu attach --hid 2b0000bb >/dev/null
emu inject RY2_Write -1 --times 1 >/dev/null
# --count counts good dongles: the failed one is left in, so the series times
# out short of its count.
run 4 provision product.RK2 --count 1 --log "$log" --timeout 3 --lang en
# The station's short line, word first, and the end's list of failed dongles.
grep -qE '^FAILED  #[0-9]+  0 of 1  writing, put it aside$' err.txt || fail "no short FAILED line: $(cat err.txt)"
expect_in err.txt "0 provisioned, 1 failed"
expect_in err.txt "writing (block 4): the library failed (code ffffffff)"
if grep -qF "ffffffff" out.txt; then fail "the result went to standard output: $(cat out.txt)"; fi
[ "$(wc -l <"$log")" = 3 ] || fail "the log has $(wc -l <"$log") lines, not 3"
expect_in "$log" '"seq":1,'
tail -n 1 "$log" | grep -qF '{"seq":3,' || fail "the sequence does not go on from the log: $(tail -n 1 "$log")"
tail -n 1 "$log" | grep -qF '"hidHex":"2b0000bb"' || fail "the failed dongle is not 2b0000bb: $(tail -n 1 "$log")"
tail -n 1 "$log" | grep -qF '"result":"failed","step":"write","block":4,"code":-1,"codeHex":"ffffffff"' ||
  fail "the last record does not name the failure: $(tail -n 1 "$log")"

echo "== Ctrl+C twice while waiting for the re-plug: the first keeps the dongle in hand, the second fails it, with its record"
emu init --force >/dev/null
env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine "$cli" provision product.RK2 --log "$log" --lang en >events.txt 2>&1 &
cli_pid=$!
wait_event 1 'Pull the dongle out and plug it in again.'
kill -INT "$cli_pid"  # Wine turns the signal into the console's Ctrl+C
wait_event 1 'Ctrl+C again abandons it'
kill -INT "$cli_pid"
rc=0
wait "$cli_pid" || rc=$?
cli_pid=
[ "$rc" = 1 ] || fail "provision ended with $rc after Ctrl+C, not 1: $(cat events.txt)"
expect_in events.txt "Stopped by Ctrl+C."
grep -qE '^FAILED  #[0-9]+  0 done  plugging again, put it aside$' events.txt || fail "no short FAILED line: $(cat events.txt)"
expect_in events.txt "0 provisioned, 1 failed"
[ "$(wc -l <"$log")" = 4 ] || fail "the log has $(wc -l <"$log") lines, not 4"
tail -n 1 "$log" | grep -qF '"step":"replug","block":null,"code":null,"codeHex":null,"reason":"abandoned by a second Ctrl+C"' ||
  fail "the last record does not tell the stop: $(tail -n 1 "$log")"

echo "== report over the log the series made"
run 0 report "$log" --html day.html --csv day.csv
expect_in out.txt "4 records: 2 provisioned, 2 failed"
[ "$(grep -o '<tr class="rec' day.html | wc -l)" = 4 ] || fail "day.html does not show the 4 records"
[ "$(head -c 3 day.csv | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "day.csv does not start with a byte order mark"
run 0 --json report "$log"
expect_json_lines out.txt
expect_in out.txt '"provisioned":2,"failed":2,'
run 2 report missing.jsonl
expect_in err.txt "cannot read the log missing.jsonl: error 2, no such file"
# The log named as an output by another spelling of its path: refused, the log kept.
cp "$log" log-before.jsonl
run 2 report "$log" --csv production.jsonl
expect_in err.txt "which the report would write over; nothing written"
cmp -s "$log" log-before.jsonl || fail "a report refused for writing over its log changed the log"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "veltor-cli under Wine: all checks passed"
