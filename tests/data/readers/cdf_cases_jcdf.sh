#!/usr/bin/env bash
# Dumps the CDF files that the CDF reader's tests write (tests/data/readers/cdf_cases.h) with
# Debian's libjcdf-java, the independent reader whose values those tests expect, into
# tests/data/readers/cdf_cases.jcdf.txt. Run once after changing a case; the suite never needs it.
#   tests/data/readers/cdf_cases_jcdf.sh [test build folder]
set -euo pipefail
here="$(cd "$(dirname "$0")/../../.." && pwd)"
build="${1:-$here/build-test}"
"$here/scripts/install-deps.sh" oracles
cases="$(mktemp -d)"
trap 'rm -rf "$cases"' EXIT
TAVLIN_CDF_CASES="$cases" "$build/tests/test_data_readers" --gtest_filter='CdfReader*' >/dev/null
for file in "$cases"/*.cdf; do
  # These list up to two billion (virtual) records.
  case "$(basename "$file")" in far.cdf | far_sparse.cdf | sparse*.cdf) continue ;; esac
  echo "=== $(basename "$file")"
  # Long variables: the first records and those around the batch and block edges only.
  java -cp /usr/share/java/jcdf.jar uk.ac.bristol.star.cdf.util.CdfList -data "$file" 2>&1 |
    awk '/^ *[0-9]+:/ { r = $1 + 0; if (r > 4 && r != 39 && r != 40 && r != 99 && r != 639 && r != 640 && r != 999) next } { print }' ||
    true
done >"$here/tests/data/readers/cdf_cases.jcdf.txt"
