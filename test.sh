#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds the program as run.sh does and
# runs the tests through ctest in two configurations:
#   build-test/     AddressSanitizer + UBSan at -Og with line tables (-g1), warnings are
#                   errors: every test program;
#   build-release/  the Release flags the program ships with (-O3), as users run it: the
#                   programs listed in release_programs below, the fuzz replays and the
#                   window tests (TAVLIN_RELEASE_TESTS=all: every program).
# The window tests run once more under Xvfb with openbox. A warning in any build fails the run. The capture test starts a data flow with the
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
  local build="$1"
  shift
  (cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900 "$@")
}

# Starts an X server (Xvfb) on a free display: sets xvfb (its process) and display.
start_xvfb() {
  local number_file
  number_file="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$number_file" ] && break; sleep 0.1; done
  display=":$(cat "$number_file")"
  rm -f "$number_file"
}

# Which window is on top is the window manager's doing, so the tests of the windows that
# must stay reachable (progress over its dialog, the current document window) run again
# on a real X server (Xvfb) with openbox.
window_manager_tests=(test_data_ui test_dataflow_ui test_app_main test_app_ui)
run_tests_under_window_manager() {
  local build="$1" xvfb display wm status=0
  start_xvfb
  DISPLAY="$display" openbox >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 100); do
    DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  for program in "${window_manager_tests[@]}"; do
    echo "$program under Xvfb and openbox"
    (cd "$build/tests" && DISPLAY="$display" QT_QPA_PLATFORM=xcb timeout 900 "./$program" --gtest_brief=1) || status=1
  done
  kill "$wm" "$xvfb" 2>/dev/null || true
  wait "$wm" "$xvfb" 2>/dev/null || true
  return "$status"
}

# Without a window manager nothing but the program gives the keyboard to its window at
# start, or back after a dialog: the keyboard tests run on a bare X server too.
run_keyboard_tests_without_window_manager() {
  local build="$1" xvfb display status=0
  start_xvfb
  echo "keyboard tests under Xvfb without a window manager"
  (cd "$build/tests" && DISPLAY="$display" QT_QPA_PLATFORM=xcb timeout 900 ./test_app_main --gtest_brief=1 \
    --gtest_filter='KeyboardFocus.*') || status=1
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  return "$status"
}

build_without_warnings "$here/scripts/build-program.sh" "$here/build"
export TAVLIN_INSTALLED_PROGRAM="$here/build/tavlin"
export QT_QPA_PLATFORM=offscreen

# -Og with line tables (-g1): what the sanitizers' reports need (function, file and line)
# at a third less compile time than -O1 -g, with the tests running as fast.
sanitized="$here/build-test"
cmake -S "$here" -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVLIN_SANITIZE=ON -DTAVLIN_WERROR=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" >/dev/null
cmake --build "$sanitized"
run_tests "$sanitized"
echo "Sanitizer build and tests: $((SECONDS - started)) s from the start"

# The Release build runs the programs whose results the optimiser can change: the numbers
# (analysis, calculator, time and number formats), the readers and the drawing kernels with
# their vector code, the fuzz replays of every parser, and the window tests. Building every
# test program twice does not fit CI's hour on two processors; the dialogs' and commands'
# programs run in the sanitizer build. TAVLIN_RELEASE_TESTS=all runs them all here too.
release_programs=(test_core_strutil test_core_numfmt test_core_time test_core_xml test_core_pds test_core_flatfile
  test_platform_cdf test_platform_metafile test_data test_data_readers test_data_calculator test_plot test_plot_draw
  test_plot_format test_analysis test_dataflow "${window_manager_tests[@]}")
release="$here/build-release"
cmake -S "$here" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ "${TAVLIN_RELEASE_TESTS:-}" = all ]; then
  build_without_warnings cmake --build "$release"
  run_tests "$release"
else
  mapfile -t fuzz_replays < <(cd "$release" && ctest -N | sed -n 's/^ *Test *#[0-9]*: \(fuzz_.*_replay\)$/\1/p')
  # A replay test runs the fuzz target of its name less "_replay" over that target's corpus.
  build_without_warnings cmake --build "$release" --target tavlin "${release_programs[@]}" "${fuzz_replays[@]%_replay}"
  run_tests "$release" -R "^($(IFS='|'; echo "${release_programs[*]} ${fuzz_replays[*]}" | tr ' ' '|'))\$"
fi
run_tests_under_window_manager "$release"
run_keyboard_tests_without_window_manager "$release"
echo "Release build and tests: $((SECONDS - started)) s from the start"
