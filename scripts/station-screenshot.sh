#!/usr/bin/env bash
# Draws docs/station.png: veltor-station.exe in Korean under Wine on a virtual
# display, with the emulator's tool playing the operator: the first dongle
# passes, the second one's write fails on purpose, and the window is taken
# while it shows that failure. Needs the trees that ./scripts/test.sh builds.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
source "$here/wine-env.sh"

out=${1:-$VELTOR_ROOT/docs/station.png}
probe=$BUILD/win64/station/tests/station_probe.exe
demo=$BUILD/station-shot
rm -rf "$demo"
fill_demo "$demo" || exit 1
cp "$VELTOR_ROOT/docs/sample.RK2" "$demo/"
cd "$demo" || exit 1
source "$here/demo-operator.sh"
emu init --force

start_wine_session || exit 1
env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine veltor-station.exe sample.RK2 --count 3 --log station.jsonl \
  --lang ko --quiet >/dev/null 2>&1 &
station_pid=$!

records() { records_in station.jsonl "$1"; }

until_true pending 1; emu detach 1; sleep 0.5; emu replug 1
until_true records 1; emu detach 1; sleep 0.5
emu inject RY2_Write -301989855 --times 1; emu attach
until_true records 2
sleep 1.5
read -r x y w h < <(env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine "$probe" rect | tr -d '\r')
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out"
echo "saved $out"
# The window as an operator closes it: no dongle in hand, the program ends.
env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine "$probe" close >/dev/null
wait "$station_pid"
