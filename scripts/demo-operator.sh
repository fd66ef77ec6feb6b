# The operator of a screenshot's series, played with the emulator's tool in a
# demo folder (sourced by the screenshot scripts, run in that folder): the tool
# itself, a wait that gives up after a minute, and the two things waited for.

emu() { ./rk2emu --state rk2emu.state "$@" >/dev/null; }

until_true() {
  for _ in $(seq 600); do "$@" && return 0; sleep 0.1; done
  echo "gave up waiting: $*" >&2
  exit 1
}

# Dongle N's new UID is pending: it answers after a re-plug.
pending() { ./rk2emu --state rk2emu.state list --json | grep -q "\"index\":$1,[^}]*\"pendingUid\":-"; }
# The log LOG holds at least N records.
records_in() { [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$2" ]; }
