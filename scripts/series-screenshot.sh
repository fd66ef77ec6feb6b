#!/usr/bin/env bash
# Draws docs/series.png: veltor-cli preparing a series of two good dongles in a
# Korean console under Wine on a virtual display, with the emulator's tool
# playing the operator; the second dongle's write fails on purpose, so that
# both result words show. Needs the trees that ./scripts/test.sh builds.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
source "$here/wine-env.sh"

out=${1:-$VELTOR_ROOT/docs/series.png}
demo=$BUILD/series-shot
rm -rf "$demo"
fill_demo "$demo" || exit 1
cp "$VELTOR_ROOT/docs/sample.RK2" "$demo/"
cd "$demo" || exit 1
source "$here/demo-operator.sh"
emu init --force

start_wine_session || exit 1
env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine wineconsole cmd /k \
  "veltor-cli.exe provision sample.RK2 --count 2 --log series.jsonl --lang ko --quiet" >/dev/null 2>&1 &

# The operator: re-plugs a dongle once its new UID is pending, takes it out
# once its record is written (the last one too).
records() { records_in series.jsonl "$1"; }

until_true pending 1; emu detach 1; sleep 0.5; emu replug 1
until_true records 1; emu detach 1; sleep 0.5
emu inject RY2_Write -301989855 --times 1; emu attach
until_true records 2; emu detach 2; sleep 0.5; emu attach
until_true pending 3; emu detach 3; sleep 0.5; emu replug 3
until_true records 3
# The last dongle is asked out like every other.
sleep 1; emu detach 3
sleep 2
import -window root -crop 1280x440+0+0 +repage "$out"
echo "saved $out"
