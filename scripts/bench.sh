#!/usr/bin/env bash
# Release benchmark. Prints, for the x86_64 program under Wine:
#   - the time from process creation to the main window being visible, and the
#     peak working set, each the median of several runs, beside the same figures
#     of two floors built with the same toolchain and the same static linking
#     (a bare modal dialog, and the same window shown by a plain Win32 program),
#     with both ratios;
#   - the same figures of the station's window (veltor-station.exe running a
#     series from docs/sample.RK2, waiting for a dongle) beside the program's;
#   - the size of both programs, and of the program's sections;
#   - the dongle emulator's round trips per second, native and under Wine.
# Targets are printed with a pass/miss word next to each; nothing is asserted.
# The script fails only when a figure cannot be measured.
#
#   bench.sh [RUNS]    RUNS starts of each program (default 7), after one warm-up
#
# Builds in build/native and build/win64 (VELTOR_BUILD names another folder),
# uses the project's Wine prefix (VELTOR_WINEPREFIX names another) and an Xvfb
# of its own (on display VELTOR_XVFB_DISPLAY when set), and stops both at the end.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
source "$here/wine-env.sh"
BUILD=${VELTOR_BUILD:-$BUILD}
runs=${1:-7}
case $runs in '' | *[!0-9]* | 0) echo "usage: bench.sh [RUNS]" >&2; exit 2 ;; esac

ensure_packages || exit 1
build_native >/dev/null || exit 1
build_win64 >/dev/null || exit 1
"$here/prepare-prefix.sh" || exit 1

# Every start is measured with the prefix's server running, as a user's second
# start would be.
start_wine_session || exit 1

win_path() { local p="Z:$1"; echo "${p//\//\\}"; }
tree=$BUILD/win64
status=0

echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) (other work on the machine skews the times)"
echo
veltor_wine "$tree/bench/bench_driver.exe" --runs "$runs" \
  --program "$(win_path "$tree/bin/veltor.exe")" \
  --floor "$(win_path "$tree/bench/floor.exe")" \
  --window-floor "$(win_path "$tree/bench/window-floor.exe")" \
  --library "$(win_path "$tree/emulator/dll/Rockey2.dll")" \
  --station "$(win_path "$tree/bin/veltor-station.exe")" \
  --config "$(win_path "$VELTOR_ROOT/docs/sample.RK2")" || status=1

echo
echo "Sections of veltor.exe (bytes in memory):"
x86_64-w64-mingw32-objdump -h "$tree/bin/veltor.exe" | while read -r index name size _; do
  [[ $index =~ ^[0-9]+$ ]] && printf '  %-8s %10d\n' "$name" "$((16#$size))"
done
for bmp in background.bmp button_strip.bmp; do
  printf '  of .rsrc: res/%-18s %10d\n' "$bmp" "$(stat -c %s "$VELTOR_ROOT/res/$bmp")"
done

echo
echo "Emulator, native (the core on this machine):"
"$BUILD/native/emulator/emulator_bench" 2 | sed 's/^/  /' || status=1
echo "Emulator, Rockey2.dll under Wine (as the program calls it):"
veltor_wine "$tree/emulator/emulator_bench.exe" 2 | sed 's/^/  /' || status=1

echo
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
"$here/bench-cli.sh" || status=1
exit $status
