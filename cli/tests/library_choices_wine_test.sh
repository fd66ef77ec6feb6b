#!/usr/bin/env bash
# veltor-cli.exe under Wine provisions a series of three dongles against the
# emulator's Rockey2.dll under each choice a library may make within the entry
# points' contract (each alone, and all of them together), and with an
# operator who leaves each finished dongle in for seconds before pulling it.
# The operator is played from the tool's JSON events: re-plug when it waits for
# the re-plug, pull when it waits for the removal, plug the next dongle in when
# it waits for one. Every series must end with its three dongles done, once
# each, and the dongles must hold the file's blocks and the UID.
#
# Usage: library_choices_wine_test.sh CLI_EXE ROCKEY2_DLL TOOL [TOOL_ARGS...]
#   TOOL is rk2emu (native), or wine-exec.sh and rk2emu.exe.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_setup.sh" veltor-choices-test "$@"
# The operator's hands: a dongle that is not there is no test failure by
# itself (the checks below tell what went wrong).
hand() { "${tool[@]}" --state "$state" "$@" >/dev/null 2>&1 || true; }

blocks=("Product Y" "licence 0002" "$(printf '\xbe\xc8\xb3\xe7 block two')" "" "last block")
make_rk2 product.RK2 "choices seed" "" "${blocks[@]}"
uid=$(emu uid "choices seed")
hids=(2b000001 2b000002 2b000003)

# series NAME LINGER OPTION...: a series of three under the state file's
# options (each "NAME VALUE"); LINGER is how many seconds the operator leaves
# a finished dongle in once asked to remove it. PROTECT=ro makes it a
# read-only series (confirmed with --yes).
series() {
  local name=$1 linger=$2 option protect=${PROTECT:-rw} want_uid=$uid protected=false
  shift 2
  echo "== $name"
  emu init --force >/dev/null
  for option in "$@"; do
    # shellcheck disable=SC2086 # "NAME VALUE" is two arguments
    emu option $option >/dev/null
  done
  if [ "$protect" = ro ]; then
    protected=true
    # A library may give a read-only dongle another UID than a writable one.
    case " $* " in *" uid-from seed-and-protect "*) want_uid=$(emu uid "choices seed" --protect yes) ;; esac
  fi
  local events=$name.events log=$tmp/$name.jsonl start=$SECONDS
  : >"$events"
  env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine "$cli" --json provision product.RK2 --count 3 --log "$log" \
    --timeout 15 --protect "$protect" --yes </dev/null >"$events" 2>"$name.err" &
  cli_pid=$!

  # The operator: one step per event, in the order the tool says them.
  local done_lines=0 lines line current=0 running=1
  while [ "$running" = 1 ]; do
    kill -0 "$cli_pid" 2>/dev/null || running=0
    lines=$(wc -l <"$events")
    while [ "$done_lines" -lt "$lines" ]; do
      done_lines=$((done_lines + 1))
      line=$(sed -n "${done_lines}p" "$events")
      case $line in
        *'"event":"waiting"'*'"awaiting":"replug"'*)
          hand detach "${hids[current]}"
          sleep 0.3
          hand replug "${hids[current]}" ;;
        *'"event":"waiting"'*'"awaiting":"removal"'*)
          sleep "$linger"
          hand detach "${hids[current]}" ;;
        *'"event":"waiting"'*'"awaiting":"dongle"'*)
          # Past the third, the operator has no dongle left: the series must
          # end without it.
          current=$((current + 1))
          [ "$current" -ge 3 ] || hand attach --hid "${hids[current]}" ;;
      esac
    done
    [ "$running" = 1 ] && sleep 0.1
  done
  local rc=0
  wait "$cli_pid" || rc=$?
  cli_pid=
  echo "   $((SECONDS - start)) s"

  local before=$failures
  [ "$rc" = 0 ] || fail "$name: provision ended with $rc"
  grep '"event":"summary"' "$events" | grep -qF '"provisioned":3,"failed":0,"planned":3,"complete":true,' ||
    fail "$name: the summary is not 3 provisioned of 3"
  # Taken up once each: three dongles written, three records, all ok.
  [ "$(grep -c '"event":"writing"' "$events")" = 3 ] ||
    fail "$name: $(grep -c '"event":"writing"' "$events") take-ups, not 3"
  [ "$(grep -c '"event":"dongle"' "$events")" = 3 ] ||
    fail "$name: $(grep -c '"event":"dongle"' "$events") dongle events, not 3"
  [ "$(wc -l <"$log")" = 3 ] || fail "$name: the log has $(wc -l <"$log") lines, not 3"
  [ "$(grep -c "\"uid\":$want_uid,\"protect\":\"$protect\",.*\"result\":\"ok\"" "$log")" = 3 ] ||
    fail "$name: the log lacks three ok records with UID $want_uid"
  # Where the open fills the hardware id, the records tell the three dongles apart.
  case " $* " in
    *" open-fills "*) ;;
    *) [ "$(grep -o '"hidHex":"[0-9a-f]*"' "$log" | tr '\n' ' ')" = \
         "\"hidHex\":\"${hids[0]}\" \"hidHex\":\"${hids[1]}\" \"hidHex\":\"${hids[2]}\" " ] ||
         fail "$name: the records do not name dongles ${hids[*]}" ;;
  esac
  # With a new UID that answers at once, there is nothing to re-plug.
  case " $* " in
    *" immediate-uid yes "*)
      if grep -qF '"awaiting":"replug"' "$events"; then fail "$name: a re-plug was asked for"; fi ;;
  esac

  local hid b listing
  # Plugged in again later: a UID still pending (the read-only one of a
  # library whose UID depends on the protect flag) takes effect.
  for hid in "${hids[@]}"; do hand replug "$hid"; done
  listing=$(emu --json list)
  for hid in "${hids[@]}"; do
    [[ $listing == *"\"hid\":\"$hid\",\"attached\":"*",\"uid\":$want_uid,\"pendingUid\":null,\"protected\":$protected}"* ]] ||
      fail "$name: dongle $hid does not have UID $want_uid (protected: $protected)"
    for b in 0 1 2 3 4; do
      [ "$(emu read-block "$hid" "$b" 2>&1)" = "${blocks[b]}" ] ||
        fail "$name: dongle $hid block $b holds '$(emu read-block "$hid" "$b" 2>&1)', not '${blocks[b]}'"
    done
  done
  if [ "$failures" -gt "$before" ]; then
    echo "--- $name: the tool's events, standard error and log, the dongles"
    cat "$events" "$name.err" "$log" 2>/dev/null || true
    echo "$listing"
  fi
}

series immediate-uid 0 "immediate-uid yes"
series open-fills-zero 0 "open-fills zero"
series open-fills-random 0 "open-fills random"
series handles-from-zero 0 "handles from-zero"
series success-positive 0 "success positive"
series find-count-one 0 "find-count one"
series strictest 0 "open-fills zero" "handles from-zero" "success positive" "find-count one"
series strictest-immediate 0 "open-fills random" "handles from-zero" "success positive" "find-count one" \
  "immediate-uid yes"
# A finished dongle left in for 3 s: never taken up again, whether the value
# the open fills is new at every call or always the same.
series linger-random 3 "open-fills random"
series linger-zero 3 "open-fills zero"
# A library whose UID depends on the protect flag: read/write as ever, and a
# read-only series whose dongles get the read-only UID.
series uid-from-protect 0 "uid-from seed-and-protect"
PROTECT=ro series ro-uid-from-protect 0 "uid-from seed-and-protect"
PROTECT=ro series ro-strictest-immediate 0 "open-fills random" "handles from-zero" "success positive" \
  "find-count one" "immediate-uid yes"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "veltor-cli under every library choice: all checks passed"
