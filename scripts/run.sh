#!/usr/bin/env bash
# Runs the program under Wine: installs what is missing, builds, prepares the
# project's Wine prefix and starts veltor.exe in a demo working directory that
# holds the dongle emulator as Rockey2.dll with one attached virtual dongle.
# Without a display it says so, runs on a virtual display and saves a
# screenshot to build/screenshot.png.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
source "$here/wine-env.sh"

ensure_packages
# Only what the run needs: the Windows programs and the emulator's library, the
# emulator's tool natively (the demo folder's ./rk2emu); no tests. The native
# tool, the Windows programs and the Wine prefix are made side by side: none of
# them alone keeps two cores busy all the time.
(configure_native && cmake --build "$BUILD/native" -j2 --target rk2emu) &
native=$!
"$here/prepare-prefix.sh" &
prefix=$!
configure_win64
cmake --build "$BUILD/win64" -j2 --target "${veltor_run_targets[@]}"
wait "$native"
wait "$prefix"

demo=$BUILD/demo
fill_demo "$demo"
echo "Demo folder: $demo (the emulator keeps its virtual dongles in a state file there;"
echo "  see them with: $demo/rk2emu --state $demo/rk2emu.state list)"

cd "$demo"
if [ -n "${DISPLAY:-}" ]; then
  veltor_wine "$BUILD/win64/bin/veltor.exe"
  exit 0
fi

echo "No display: running on a virtual display (Xvfb) and saving a screenshot."
start_wine_session
veltor_wine "$BUILD/win64/bin/veltor.exe" &
sleep "${VELTOR_SCREENSHOT_DELAY:-6}"
import -window root "$BUILD/screenshot.png"
echo "Screenshot: $BUILD/screenshot.png"
