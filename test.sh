#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds the program as run.sh does and
# runs every test through ctest in two configurations:
#   build-test/     AddressSanitizer + UBSan at -O1, warnings are errors;
#   build-release/  the Release flags the program ships with (-O3), as users run it.
# A warning in any build fails the run. The capture test starts a data flow with the
# fittings of build/, the program as run.sh builds it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh" test
"$here/scripts/check-format.sh"
started=$SECONDS

# The Release objects of build/ serve build-release/ too: ccache sees the same compile
# lines once the checkout's own path is taken out of them.
export CCACHE_BASEDIR="$here"
jobs="$(nproc)"

# Runs a build and fails when the compiler warned, for the builds that cannot take -Werror
# without compiling differently from what users build.
build_without_warnings() {
  local log
  log="$(mktemp)"
  if ! "$@" 2>&1 | tee "$log"; then
    rm -f "$log"
    return 1
  fi
  if grep -q 'warning:' "$log"; then
    echo "The build above warned; a warning is a bug." >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

run_tests() {
  (cd "$1" && ctest --output-on-failure -j "$jobs" --timeout 900)
}

build_without_warnings "$here/scripts/build-program.sh" "$here/build"
export TAVLIN_INSTALLED_PROGRAM="$here/build/tavlin"
export QT_QPA_PLATFORM=offscreen

sanitized="$here/build-test"
cmake -S "$here" -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVLIN_SANITIZE=ON -DTAVLIN_WERROR=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build "$sanitized"
run_tests "$sanitized"
echo "Sanitizer build and tests: $((SECONDS - started)) s from the start"

release="$here/build-release"
cmake -S "$here" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
build_without_warnings cmake --build "$release"
run_tests "$release"
echo "Release build and tests: $((SECONDS - started)) s from the start"
