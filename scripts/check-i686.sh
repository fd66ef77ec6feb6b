#!/usr/bin/env bash
# The 32-bit build: the programs and the emulator are PE32 files, and the
# emulator exports its six entry points under their plain names.
set -euo pipefail
tree=$1
objdump=i686-w64-mingw32-objdump
$objdump -f "$tree/bin/veltor.exe" | grep -q 'file format pei-i386'
$objdump -f "$tree/bin/veltor-cli.exe" | grep -q 'file format pei-i386'
$objdump -f "$tree/bin/veltor-station.exe" | grep -q 'file format pei-i386'
dll="$tree/emulator/dll/Rockey2.dll"
$objdump -f "$dll" | grep -q 'file format pei-i386'
exports=$($objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')
for name in RY2_Find RY2_Open RY2_Close RY2_GenUID RY2_Read RY2_Write; do
  echo "$exports" | grep -qE "\] $name\$" || { echo "missing export $name"; exit 1; }
done
echo "i686 programs and library built; exports undecorated"
