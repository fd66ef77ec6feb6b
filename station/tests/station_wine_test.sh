#!/usr/bin/env bash
# veltor-station.exe under Wine against the emulator, with rk2emu as the
# operator who plugs, re-plugs and pulls, and station_probe as the eyes and
# hands on the window. Checks the status field's colour in the screen's pixels
# after an OK and after a FAILED, the counters' texts, the log's records (the
# same as provision writes for the same file), Stop with a dongle in hand
# (finished; pressed again and confirmed, abandoned), and that closing the
# window ends the program.
#
# Usage: station_wine_test.sh STATION_EXE PROBE_EXE CLI_EXE ROCKEY2_DLL TOOL [TOOL_ARGS...]
#   TOOL is rk2emu (native), or wine-exec.sh and rk2emu.exe.
# Needs a display (DISPLAY); starts Xvfb of its own when there is none.
set -euo pipefail
probe=$2 provision_cli=$3
station_args=("$1" "$4" "${@:5}")
source "$(dirname "${BASH_SOURCE[0]}")/../../cli/tests/wine_test_setup.sh" veltor-station-test "${station_args[@]}"
station=$cli
source "$here/../../scripts/common.sh"
wine_run() { env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine "$@"; }
own_xvfb=
if [ -z "${DISPLAY:-}" ]; then
  start_xvfb
  own_xvfb=1
fi
finish() {
  if [ -n "$cli_pid" ]; then
    wine_run "$probe" kill >/dev/null 2>&1 || true
    kill "$cli_pid" 2>/dev/null || true
  fi
  if [ -n "$own_xvfb" ]; then stop_xvfb; fi
  cleanup
}
trap finish EXIT

texts() { wine_run "$probe" texts 2>/dev/null | tr -d '\r'; }
field() { texts | sed -n "s/^$1=//p"; }
# until_field NAME TEXT: waits until the field shows TEXT (the series' pace is a person's).
until_field() {
  local _
  for _ in $(seq 150); do
    field "$1" | grep -qF -- "$2" && return 0
    if [ -n "$cli_pid" ] && ! kill -0 "$cli_pid" 2>/dev/null; then break; fi
    sleep 0.2
  done
  fail "the $1 field never showed '$2': $(texts)"
  return 1
}
start_station() {
  wine_run "$station" "$@" </dev/null >station.out 2>&1 &
  cli_pid=$!
}
# ended WANT: the program ends by itself within a few seconds, with this exit code.
ended() {
  local rc=0 _
  for _ in $(seq 50); do kill -0 "$cli_pid" 2>/dev/null || break; sleep 0.2; done
  if kill -0 "$cli_pid" 2>/dev/null; then
    fail "the program did not end: $(texts)"
    wine_run "$probe" kill >/dev/null 2>&1 || true
  fi
  wait "$cli_pid" || rc=$?
  cli_pid=
  [ "$rc" = "$1" ] || fail "the program ended with $rc, not $1"
}
# share RGB: the share (0 to 1) of the screen's pixels that have exactly this colour.
share() {
  import -window root shot.png 2>/dev/null
  convert shot.png -format %c histogram:info:- |
    awk -v want="($1)" -v total="$(identify -format '%[fx:w*h]' shot.png)" '
      { gsub(/[ :]/, "", $1); c = $2; gsub(/ /, "", c) } index($0, want) { n += $1 } END { printf "%.2f\n", n / total }'
}
# at_least SHARE MIN WHAT
at_least() { awk -v s="$1" -v m="$2" 'BEGIN { exit !(s >= m) }' || fail "$3: only $1 of the screen"; }
replug() { emu detach "$1" >/dev/null; sleep 0.3; emu replug "$1" >/dev/null; }

blocks=("Station product" "licence 0042" "block two" "" "the last block")
make_rk2 cfg.RK2 "station seed" "" "${blocks[@]}"
green="18,154,58"
red="210,30,30"

echo "== two good dongles and a failed one between: green after OK, red after FAILED, the counters, the log"
emu init --force >/dev/null                # dongle 1, fresh and attached
start_station cfg.RK2 --count 2 --log log.jsonl --lang en --quiet
until_field status "Pull the dongle out and plug it in again."
replug 1
until_field status "OK | Dongle #1"
at_least "$(share "$green")" 0.25 "green after an OK"
[ "$(field good)" = "Good 1 / 2" ] || fail "good after the first: $(field good)"
[ "$(field failed)" = "Failed 0" ] || fail "failed after the first: $(field failed)"
field title | grep -qF "Veltor: 1 of 2 ok, 0 failed" || fail "the title lacks the tally: $(field title)"
emu detach 1 >/dev/null
until_field status "Plug in ONE new dongle."
emu inject RY2_Write -1 --times 1 >/dev/null
emu attach >/dev/null                      # dongle 2: its first write fails
until_field status "FAILED | Dongle #2  writing (block 4), put it aside"
at_least "$(share "$red")" 0.25 "red after a FAILED"
[ "$(field failed)" = "Failed 1" ] || fail "failed after the second: $(field failed)"
field recent | grep -qF "#2  " || fail "the list lacks #2: $(field recent)"
emu detach 2 >/dev/null
# After a failure only a removal counts: the next dongle once the window asks for it.
until_field status "Plug in ONE new dongle."
emu attach >/dev/null                      # dongle 3
until_field status "Pull the dongle out"
replug 3
until_field status "OK | Dongle #3"
[ "$(field good)" = "Good 2 / 2" ] || fail "good at the end: $(field good)"
emu detach 3 >/dev/null
until_field status "2 provisioned, 1 failed"
field status | grep -qF "#2  " || fail "the end does not list the failed dongle: $(field status)"
[ "$(field stopEnabled)" = 0 ] || fail "Stop is still enabled after the end"
# The series is complete: Alt+F4 ends the program; a failed dongle is still to be put aside.
wine_run "$probe" close
ended 1
[ "$(wc -l <log.jsonl)" = 3 ] || fail "the log holds $(wc -l <log.jsonl) records: $(cat log.jsonl)"
grep -q '"seq":2,.*"result":"failed","step":"write","block":4' log.jsonl || fail "no failed write in the log: $(cat log.jsonl)"

echo "== the records are provision's: the same keys, file, product and blocks for a dongle of the same file"
emu init --force >/dev/null
wine_run "$provision_cli" --json provision cfg.RK2 --count 1 --log cli.jsonl --lang en </dev/null >cli.events 2>&1 &
cli_pid=$!
for _ in $(seq 150); do grep -q '"event":"replug"' cli.events && break; sleep 0.2; done
replug 1
for _ in $(seq 150); do grep -q '"awaiting":"removal"' cli.events && break; sleep 0.2; done
emu detach 1 >/dev/null
wait "$cli_pid" || fail "provision did not end well: $(cat cli.events)"
cli_pid=
# The keys in order, and the facts of the file and the blocks, beside the station's first record.
shape() { sed -e 's/"\([a-zA-Z0-9]*\)":\("[^"]*"\|\[[^]]*\]\|[^,}]*\)/\1/g' <<<"$1"; }
facts() { grep -o '"\(file\|configCrc32\|productCrc32\|protect\|blockCrc32\|result\)":\("[^"]*"\|\[[^]]*\]\)' <<<"$1"; }
station_record=$(head -n 1 log.jsonl)
cli_record=$(head -n 1 cli.jsonl)
[ "$(shape "$station_record")" = "$(shape "$cli_record")" ] ||
  fail "the records differ in their keys: $station_record / $cli_record"
[ "$(facts "$station_record")" = "$(facts "$cli_record")" ] ||
  fail "the records differ in file or blocks: $station_record / $cli_record"

echo "== Stop with a dongle in hand: it is finished, then the series ends and the window stays"
emu init --force >/dev/null
start_station cfg.RK2 --log stop.jsonl --lang en --quiet
until_field status "Pull the dongle out"
wine_run "$probe" stop
until_field status "Stopping after the dongle in hand. Stop again abandons it."
[ "$(field stop)" = "Abandon the dongle" ] || fail "the button does not offer to abandon: $(field stop)"
replug 1
until_field status "Stopped."
field status | grep -qF "1 provisioned, 0 failed" || fail "no summary after Stop: $(field status)"
grep -q '"result":"ok"' stop.jsonl || fail "the dongle in hand was not finished: $(cat stop.jsonl)"
kill -0 "$cli_pid" || fail "the window closed by itself after Stop"
wine_run "$probe" close
ended 0

echo "== Stop twice, confirmed: the dongle in hand is abandoned, failed and logged"
emu init --force >/dev/null
start_station cfg.RK2 --log abandon.jsonl --lang en --quiet
until_field status "Pull the dongle out"
wine_run "$probe" stop
until_field stop "Abandon the dongle"
wine_run "$probe" stop
sleep 1
question=$(wine_run "$probe" answer yes | tr -d '\r') || fail "no question before abandoning"
grep -qF "Abandon the dongle in hand?" <<<"$question" || fail "the question was: $question"
# Abandoned, the dongle ends the series at once: the end lists it, in the window's words, on red.
until_field status "0 provisioned, 1 failed"
field status | grep -qF "plugging again: abandoned by a second Stop" || fail "the reason is not the window's: $(field status)"
at_least "$(share "$red")" 0.25 "red after an abandoned dongle"
grep -q '"result":"failed","step":"replug"' abandon.jsonl || fail "the abandoned dongle is not in the log: $(cat abandon.jsonl)"
wine_run "$probe" close
ended 1

echo "== closing the window with no dongle in hand ends the program; so does Esc and then closing"
emu init --empty --force >/dev/null
start_station cfg.RK2 --count 3 --log idle.jsonl --lang en --quiet
until_field status "Plug in ONE new dongle."
wine_run "$probe" close
ended 4
[ ! -s idle.jsonl ] || fail "an idle series wrote a record: $(cat idle.jsonl)"
start_station cfg.RK2 --log idle.jsonl --lang en --quiet
until_field status "Plug in ONE new dongle."
wine_run "$probe" esc
until_field status "Stopped."
wine_run "$probe" close
ended 0

echo "== a refusal at start: a message box in the operator's language, exit code of provision"
start_station missing.RK2 --lang ko
sleep 2
refusal=$(wine_run "$probe" answer ok 2>&1 | tr -d '\r') || true
ended 2
[ -n "$refusal" ] || fail "no message box for a missing file"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "the station window under Wine: all checks passed"
