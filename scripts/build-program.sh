#!/usr/bin/env bash
# Builds the program as users run it: Release, with the fittings it runs beside it
# (<build>/tavlin and <build>/fittings/). run.sh starts what this builds; test.sh builds it
# the same way and runs the tests against it.
#   scripts/build-program.sh [build-folder]      (default: build/ in the checkout)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
"$here/scripts/install-deps.sh" run
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLIN_TESTS=OFF >/dev/null
cmake --build "$build" --target tavlin
