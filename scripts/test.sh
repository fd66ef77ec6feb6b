#!/usr/bin/env bash
# Runs every test: native unit tests, Windows tests under Wine, end-to-end tests
# of the real program under Wine and Xvfb, and builds the 32-bit program too.
# Installs what is missing first. Ends with CTest's summary line.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
source "$here/wine-env.sh"

ensure_packages || exit 1
ensure_packages "${veltor_test_packages[@]}" || exit 1
build_native || exit 1
build_win64 || exit 1
build_win32 || exit 1
"$here/prepare-prefix.sh" || exit 1

start_wine_session || exit 1

# One CTest run over every tree, so that one summary line closes the output.
cat > "$BUILD/CTestTestfile.cmake" <<CTEST
subdirs("native" "win64")
add_test(i686_build "$here/check-i686.sh" "$BUILD/win32")
CTEST
cd "$BUILD" && ctest --output-on-failure --timeout 1200
