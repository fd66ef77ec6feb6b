# Shared by the run and test commands: packages, builds, the virtual display.
VELTOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$VELTOR_ROOT/build

veltor_packages=(
  cmake ninja-build g++ googletest libcli11-dev nlohmann-json3-dev librapidcheck-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64
  wine wine64 xvfb xdotool imagemagick x11-utils fonts-nanum fonts-wine zip unzip
)

# Only the test command needs a browser: it opens the report's page headless.
veltor_test_packages=(chromium)

# Installs the Debian packages that are missing (nothing when all are there);
# the names given, or the run command's list.
ensure_packages() {
  local missing=() wanted=("$@")
  [ ${#wanted[@]} -gt 0 ] || wanted=("${veltor_packages[@]}")
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# Configures one tree: configure_tree <name> [cmake args...]
configure_tree() {
  local name=$1; shift
  # ccache, where the machine has it, makes rebuilds of other checkouts quick.
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S "$VELTOR_ROOT" -B "$BUILD/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@" >/dev/null
}

configure_native() { configure_tree native; }
configure_win64() {
  configure_tree win64 -DCMAKE_TOOLCHAIN_FILE="$VELTOR_ROOT/cmake/mingw-x86_64.cmake" \
    -DVELTOR_NATIVE_BUILD_DIR="$BUILD/native" -DVELTOR_I686_BUILD_DIR="$BUILD/win32"
}
configure_win32() {
  configure_tree win32 -DCMAKE_TOOLCHAIN_FILE="$VELTOR_ROOT/cmake/mingw-i686.cmake"
}

# The demo working folder: the emulator as Rockey2.dll (its state file lands
# beside it), its tool natively and for Windows, veltor-cli.exe and veltor-station.exe.
fill_demo() {
  local demo=$1
  mkdir -p "$demo"
  cp -f "$BUILD/win64/emulator/dll/Rockey2.dll" "$demo/Rockey2.dll"
  # The tool for Windows too, where the tree has it (the run command builds
  # only the native one).
  if [ -f "$BUILD/win64/emulator/bin/rk2emu.exe" ]; then
    cp -f "$BUILD/win64/emulator/bin/rk2emu.exe" "$demo/rk2emu.exe"
  fi
  cp -f "$BUILD/native/emulator/bin/rk2emu" "$demo/rk2emu"
  cp -f "$BUILD/win64/bin/veltor-cli.exe" "$demo/veltor-cli.exe"
  cp -f "$BUILD/win64/bin/veltor-station.exe" "$demo/veltor-station.exe"
}

# What ships: the programs, the emulator's library and its tool (no tests).
veltor_program_targets=(veltor veltor-cli veltor-station Rockey2 rk2emu)
# What the run command's demo folder needs of the Windows tree.
veltor_run_targets=(veltor veltor-cli veltor-station Rockey2)

# Everything, tests included.
build_native() { configure_native && cmake --build "$BUILD/native" -j2; }
build_win64() { configure_win64 && cmake --build "$BUILD/win64" -j2; }
# The 32-bit build is for shipping: the programs, the library and the tool, no tests.
build_win32() { configure_win32 && cmake --build "$BUILD/win32" -j2 --target "${veltor_program_targets[@]}"; }

# Starts Xvfb on a free display, or on VELTOR_XVFB_DISPLAY when that is set;
# sets DISPLAY and XVFB_PID.
start_xvfb() {
  local n candidates
  candidates=$(seq 70 99)
  [ -n "${VELTOR_XVFB_DISPLAY:-}" ] && candidates=${VELTOR_XVFB_DISPLAY#:}
  for n in $candidates; do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
    if kill -0 "$XVFB_PID" 2>/dev/null; then
      export DISPLAY=":$n"
      return 0
    fi
  done
  echo "Could not start Xvfb" >&2
  return 1
}

stop_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
  fi
}

# A virtual display and one persistent wineserver for the project's prefix, so
# that each Windows program starts quickly; both are stopped when the calling
# script exits.
start_wine_session() {
  trap stop_wine_session EXIT
  start_xvfb || return 1
  WINEPREFIX="$WINEPREFIX" wineserver -p 2>/dev/null
}

stop_wine_session() {
  WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null
  stop_xvfb
}
