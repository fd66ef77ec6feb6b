#!/usr/bin/env bash
# Runs the series' property over random seeds for SECONDS (default 60), far
# beyond the fixed cases CI runs. Builds the native test first if needed.
# Prints the seed of every failing batch and how to replay it; exits 1 if any
# failed.
#   scripts/explore-series.sh [SECONDS]
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$VELTOR_ROOT")}

seconds=${1:-60}
batch=${VELTOR_SERIES_BATCH:-5000}
[ -f "$BUILD/native/build.ninja" ] || configure_native || exit 1
cmake --build "$BUILD/native" --target series_tests -j2 >/dev/null || exit 1
tests=$BUILD/native/cli/series/tests/series_tests

end=$((SECONDS + seconds))
batches=0 failures=0
while [ "$SECONDS" -lt "$end" ]; do
  seed=$(od -An -N8 -tu8 /dev/urandom | tr -d ' ')
  params="seed=$seed max_success=$batch"
  out=$(RC_PARAMS="$params" "$tests" --gtest_filter='SeriesProperty.*' 2>&1)
  batches=$((batches + 1))
  if ! grep -q '^\[  PASSED  \] 1 test' <<<"$out"; then
    failures=$((failures + 1))
    echo "$out" | sed -n '/Falsifiable/,/^\[  FAILED/p'
    echo "FAILED with seed $seed; replay:"
    echo "  RC_PARAMS=\"$params\" $tests --gtest_filter='SeriesProperty.*'"
    grep -A1 'To reproduce' <<<"$out" | tail -1 | sed 's/^/  or, straight to the shrunk case: /'
  fi
done
echo "$batches batches of up to $batch cases, $failures failed"
[ "$failures" -eq 0 ]
