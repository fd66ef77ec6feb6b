#!/usr/bin/env bash
# The report's page in a real browser: made from the sample logs by the native
# driver, rendered by headless Chromium from disk, with no network. Checks that
# the screenshot is no blank page, that the table holds one row per record of
# the logs, and that a record holding a script shows it as text.
#   report_browser_test.sh REPORT_PAGE OUT_DIR LOG...
set -uo pipefail
driver=$1 out=$2
shift 2
logs=("$@")

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v chromium >/dev/null || fail "chromium is missing (the test command installs it: apt-get install chromium)"
command -v /usr/bin/identify >/dev/null || fail "ImageMagick's identify is missing"

rm -rf "$out" && mkdir -p "$out"
# From the logs' folder, so that the page names them as an operator would.
cd "$(dirname "${logs[0]}")" || fail "no folder ${logs[0]}"
for i in "${!logs[@]}"; do [ "$(dirname "${logs[$i]}")" = "$PWD" ] && logs[$i]=$(basename "${logs[$i]}"); done
"$driver" --html "$out/report.html" --csv "$out/report.csv" "${logs[@]}" >"$out/summary.txt" 2>&1 ||
  fail "the driver failed: $(cat "$out/summary.txt")"

# Every record line of the logs: a whole JSON line with a result.
expected=$(cat "${logs[@]}" | grep -cE '"result":"(ok|failed)".*\}$')
[ "$expected" -gt 0 ] || fail "no records in the sample logs"

profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
browse() {
  HOME=$profile XDG_CONFIG_HOME=$profile XDG_CACHE_HOME=$profile timeout 120 chromium --headless --no-sandbox \
    --disable-gpu --disable-quic --no-first-run --disable-background-networking --disable-component-update \
    --disable-sync --disable-dev-shm-usage --hide-scrollbars --user-data-dir="$profile/data" "$@" \
    "file://$out/report.html"
}
browse --window-size=1280,1500 --screenshot="$out/report.png" >"$out/chromium-shot.log" 2>&1 ||
  fail "chromium could not take the screenshot: $(tail -5 "$out/chromium-shot.log")"
browse --dump-dom >"$out/dom.html" 2>"$out/chromium-dom.log" ||
  fail "chromium could not dump the page: $(tail -5 "$out/chromium-dom.log")"

[ -s "$out/report.png" ] || fail "no screenshot"
colours=$(/usr/bin/identify -format %k "$out/report.png")
deviation=$(/usr/bin/identify -format '%[fx:standard_deviation]' "$out/report.png")
echo "screenshot: $colours colours, standard deviation $deviation"
[ "$colours" -gt 50 ] || fail "the screenshot is nearly blank ($colours colours)"
awk -v d="$deviation" 'BEGIN { exit !(d > 0.05) }' || fail "the screenshot is nearly flat (deviation $deviation)"

rows=$(grep -o '<tr class="rec' "$out/dom.html" | wc -l)
failed=$(grep -o '<tr class="rec failed' "$out/dom.html" | wc -l)
echo "records in the logs: $expected; rows in the page: $rows ($failed failed)"
[ "$rows" -eq "$expected" ] || fail "the page shows $rows rows for $expected records"
[ "$failed" -gt 0 ] || fail "no failed row is marked"

grep -q '&lt;script&gt;alert' "$out/dom.html" || fail "the record holding a script is not shown as text"
! grep -qi '<script' "$out/dom.html" || fail "a text from a log became a script element"
grep -q '블록이 다릅니다' "$out/dom.html" || fail "the Korean reason is not in the page as Korean"
grep -q 'cut short' "$out/dom.html" || fail "the line cut short is not named"
echo "PASS: the page renders, $rows rows, the script shown as text"
