# What the Wine tests of veltor-cli share, sourced with their own arguments:
#   source wine_test_setup.sh NAME CLI_EXE ROCKEY2_DLL TOOL [TOOL_ARGS...]
# NAME names the temporary working folder; TOOL is rk2emu (native), or
# wine-exec.sh and rk2emu.exe. Sets cli, dll, tool, tmp (the working folder,
# with the library by its bare name as the window loads it, removed at exit
# with the tool still running, if any, in cli_pid), state and emu, and counts
# failures with fail.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/wine-env.sh"
source "$here/rk2file.sh"
name=$1 cli=$2 dll=$3
shift 3
tool=("$@")

tmp=$(mktemp -d "/tmp/$name.XXXXXX")
cli_pid=
cleanup() {
  if [ -n "$cli_pid" ]; then kill "$cli_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
cd "$tmp"
cp "$dll" Rockey2.dll
state=$tmp/rk2emu.state
emu() { "${tool[@]}" --state "$state" "$@"; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
