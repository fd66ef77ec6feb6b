# Writes configuration files (*.RK2) from the shell, for the tool's tests and
# the documentation's sample; sourced. Texts are taken as bytes (code page 949
# when they hold Hangul).
#
#   make_rk2 OUT SEED USERID BLOCK0 BLOCK1 BLOCK2 BLOCK3 BLOCK4 [CHECKSUM_DELTA]
# CHECKSUM_DELTA, added to the checksum, makes a file the readers must refuse.

# The field's bytes: the text, then zero bytes up to SIZE.
rk2_field() {
  local size=$1 text=$2 n
  n=$(printf '%s' "$text" | LC_ALL=C wc -c)
  printf '%s' "$text"
  head -c $((size - n)) /dev/zero
}

make_rk2() {
  local out=$1 seed=$2 uid=$3 delta=${9:-0} record i hex sum
  record=$(mktemp)
  {
    rk2_field 64 "$seed"
    rk2_field 64 "$uid"
    for i in 4 5 6 7 8; do rk2_field 513 "${!i}"; done
  } >"$record"
  hex=$(od -An -tx1 -v "$record" | tr -d ' \n' | tr a-f A-F)
  sum=$(od -An -tu1 -v "$record" | awk -v d="$delta" '{ for (i = 1; i <= NF; i++) s += $i } END { printf "%02X", (s + d) % 256 }')
  rm -f "$record"
  printf '[ROCKEY2]\r\nValue=%s%s\r\n' "$hex" "$sum" >"$out"
}
