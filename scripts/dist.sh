#!/usr/bin/env bash
# Release packages of the Windows program.
#
#   dist.sh                      builds the x86_64 and i686 trees and writes
#                                build/dist/veltor-<version>-win64.zip and -win32.zip
#   dist.sh pack TREE ARCH OUT   zips one built tree (ARCH win64 or win32) into OUT
#   dist.sh --check TREE:ARCH... packs each tree twice and checks both zips:
#                                exactly the expected files with the built bytes,
#                                fixed times, a CRLF guide, and the same bytes twice
#
# A package holds veltor.exe, the command-line tool veltor-cli.exe, the
# station's window veltor-station.exe, the user guide GUIDE.txt, and the dongle emulator in a folder of its own
# (emulator/Rockey2.dll, emulator/rk2emu.exe, and emulator/sample.RK2 for
# trying veltor-cli): Windows loads a Rockey2.dll beside the program before the
# one in the working directory, and a vendor ships the real library.
#
# Same binaries, same zip: every entry gets the time 2026-01-01 00:00 UTC and a
# fixed mode, names go in sorted, and zip stores no extra fields (-X) and no
# folder entries (-D).
set -euo pipefail
# Failures inside $(...) end the script too.
shopt -s inherit_errexit
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
guide=$root/docs/GUIDE.txt
stamp='2026-01-01 00:00:00'
zip_stamp=20260101.000000

# Package path -> file in the build tree; names in byte order, as zipped.
entries=(GUIDE.txt emulator/Rockey2.dll emulator/rk2emu.exe emulator/sample.RK2 veltor-cli.exe veltor-station.exe
  veltor.exe)
source_of() {
  local tree=$1
  case $2 in
    GUIDE.txt) echo "$guide" ;;
    emulator/Rockey2.dll) echo "$tree/emulator/dll/Rockey2.dll" ;;
    emulator/rk2emu.exe) echo "$tree/emulator/bin/rk2emu.exe" ;;
    emulator/sample.RK2) echo "$root/docs/sample.RK2" ;;
    veltor.exe) echo "$tree/bin/veltor.exe" ;;
    veltor-cli.exe) echo "$tree/bin/veltor-cli.exe" ;;
    veltor-station.exe) echo "$tree/bin/veltor-station.exe" ;;
  esac
}

fail() { echo "dist: $*" >&2; exit 1; }

# The version the program shows in its About box.
version() {
  local v
  v=$(sed -n 's/.*"Veltor, 버전 \([0-9][0-9.]*\)".*/\1/p' "$root/res/veltor.rc" | head -n 1)
  [ -n "$v" ] || fail "no version in the About box of res/veltor.rc"
  echo "$v"
}

# The machine field of a PE file's header: 8664 for x86_64, 014c for i686.
pe_machine() {
  local offset
  offset=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  od -An -tx2 -j$((offset + 4)) -N2 "$1" | tr -d ' '
}

check_arch() {
  local file=$1 arch=$2 want
  case $arch in
    win64) want=8664 ;;
    win32) want=014c ;;
    *) fail "unknown architecture '$arch' (win64 or win32)" ;;
  esac
  [ "$(head -c 2 "$file")" = MZ ] || fail "$file is no Windows executable"
  [ "$(pe_machine "$file")" = "$want" ] || fail "$file is not a $arch file (machine $(pe_machine "$file"))"
}

# pack TREE ARCH OUT: writes OUT/veltor-<version>-ARCH.zip and prints its path.
pack() {
  local tree=$1 arch=$2 out=$3 name src stage zipfile v
  v=$(version) || exit 1
  zipfile=$out/veltor-$v-$arch.zip
  for name in "${entries[@]}"; do
    src=$(source_of "$tree" "$name")
    [ -f "$src" ] || fail "missing $src (build the tree first)"
    case $name in *.exe | *.dll) check_arch "$src" "$arch" ;; esac
  done
  mkdir -p "$out"
  stage=$(mktemp -d)
  for name in "${entries[@]}"; do
    mkdir -p "$stage/$(dirname "$name")"
    cp "$(source_of "$tree" "$name")" "$stage/$name"
    chmod 644 "$stage/$name"
  done
  find "$stage" -exec env TZ=UTC touch -h -d "$stamp" {} +
  rm -f "$zipfile.tmp"
  # zip stores local times: UTC here, so the stamp is the same in every zone.
  (cd "$stage" && TZ=UTC zip -X -D -q -9 "$zipfile.tmp" "${entries[@]}")
  rm -rf "$stage"
  mv -f "$zipfile.tmp" "$zipfile"
  echo "$zipfile"
}

# check_zip ZIP TREE: the zip holds exactly the expected entries, each with the
# bytes of its source and the fixed time, and a guide with CRLF line ends.
check_zip() {
  local zipfile=$1 tree=$2 listed expected name
  [ -s "$zipfile" ] || fail "no package $zipfile"
  unzip -tq "$zipfile" >/dev/null || fail "$zipfile is damaged"
  listed=$(unzip -Z1 "$zipfile")
  expected=$(printf '%s\n' "${entries[@]}")
  [ "$listed" = "$expected" ] || fail "$zipfile holds
$listed
instead of
$expected"
  for name in "${entries[@]}"; do
    unzip -p "$zipfile" "$name" | cmp -s - "$(source_of "$tree" "$name")" ||
      fail "$name in $zipfile differs from $(source_of "$tree" "$name")"
  done
  unzip -Z -T "$zipfile" | awk -v stamp="$zip_stamp" -v zip="$zipfile" '
    /^-/ { n++; if ($7 != stamp) { print "dist: " $8 " in " zip " has the time " $7 ", not " stamp; bad = 1 } }
    END { if (n == 0) { print "dist: no entries listed in " zip; bad = 1 }; exit bad }' >&2 || exit 1
  # Every LF follows a CR, every CR comes before an LF, and the last line ends.
  local lf cr crlf
  lf=$(unzip -p "$zipfile" GUIDE.txt | tr -cd '\n' | wc -c)
  cr=$(unzip -p "$zipfile" GUIDE.txt | tr -cd '\r' | wc -c)
  crlf=$(unzip -p "$zipfile" GUIDE.txt | grep -c $'\r$' || true)
  [ "$lf" -gt 0 ] && [ "$lf" = "$cr" ] && [ "$crlf" = "$lf" ] ||
    fail "GUIDE.txt in $zipfile does not have CRLF line ends throughout ($lf LF, $cr CR, $crlf CRLF)"
  [ "$(unzip -p "$zipfile" GUIDE.txt | tail -c 1 | od -An -c | tr -d ' ')" = '\n' ] ||
    fail "GUIDE.txt in $zipfile does not end with a line break"
}

check() {
  command -v unzip >/dev/null || fail "unzip is missing (apt-get install unzip)"
  [ $# -gt 0 ] || fail "usage: dist.sh --check TREE:ARCH..."
  local entry tree arch first second
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  for entry in "$@"; do
    tree=${entry%:*}
    arch=${entry##*:}
    first=$(pack "$tree" "$arch" "$work/first")
    second=$(pack "$tree" "$arch" "$work/second")
    check_zip "$first" "$tree"
    check_zip "$second" "$tree"
    cmp -s "$first" "$second" || fail "two packs of $tree differ: $(cmp "$first" "$second" || true)"
    echo "$(basename "$first"): $(unzip -Z1 "$first" | tr '\n' ' ')- same bytes twice"
  done
}

case ${1:-} in
  pack)
    [ $# -eq 4 ] || fail "usage: dist.sh pack TREE ARCH OUT"
    pack "$2" "$3" "$4"
    ;;
  --check)
    shift
    check "$@"
    ;;
  "")
    source "$here/common.sh"
    BUILD=${VELTOR_BUILD:-$BUILD}
    veltor_packages+=(unzip)
    ensure_packages
    build_win64
    build_win32
    for arch in win64 win32; do
      zipfile=$(pack "$BUILD/$arch" "$arch" "$BUILD/dist")
      check_zip "$zipfile" "$BUILD/$arch"
      echo "$zipfile  $(sha256sum "$zipfile" | cut -c1-16)"
    done
    ;;
  *)
    fail "usage: dist.sh | dist.sh pack TREE ARCH OUT | dist.sh --check TREE:ARCH..."
    ;;
esac
