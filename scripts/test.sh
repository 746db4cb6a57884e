#!/usr/bin/env bash
# Sets everything up and runs all tests: the native tests (under AddressSanitizer and
# UndefinedBehaviorSanitizer) and the Windows tests (cross-compiled, run under Wine on a virtual X
# server). Ends with one line "N passed, M failed" over both; exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/xvfb.sh
source scripts/wine-prefix.sh

passed=0
failed=0

cleanup() {
  tallowin_stop_wine
  tallowin_stop_xvfb
}
trap cleanup EXIT

# Adds a ctest run's counts to the totals; a run that reported nothing counts as one failure.
count_ctest() {
  local log=$1 line total failures
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    failed=$((failed + 1))
    return
  fi
  failures=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  passed=$((passed + total - failures))
  failed=$((failed + failures))
}

# configure_and_build PRESET: prints the build's output only when it fails.
configure_and_build() {
  local preset=$1 log=build/$1-build.log
  echo "== build: $preset"
  if ! { cmake --preset "$preset" && cmake --build --preset "$preset"; } >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "build of $preset failed"
    failed=$((failed + 1))
    return 1
  fi
}

mkdir -p build
if ! tallowin_install_packages; then
  echo "0 passed, 1 failed"
  exit 1
fi

echo "== format"
mapfile -t sources < <(git ls-files -co --exclude-standard -- '*.h' '*.cpp' '*.c')
if clang-format --dry-run --Werror "${sources[@]}" >build/format.log 2>&1; then
  passed=$((passed + 1))
else
  head -n 40 build/format.log
  failed=$((failed + 1))
fi

if configure_and_build linux; then
  echo "== tests: linux"
  ctest --preset linux --parallel 2 2>&1 | tee build/linux-tests.log | grep -vE '^ +Start|Test +#.*Passed'
  count_ctest build/linux-tests.log
fi

if configure_and_build windows; then
  echo "== tests: windows (Wine)"
  if tallowin_start_xvfb; then
    tallowin_fresh_wine_prefix "$PWD/build/windows/wine-prefix"
    # Wine's desktop process ends a few seconds after the last window is gone; started again by a
    # test, it would hold that test's output open to the end of the run (ctest then times the
    # test out). A hidden window, started here with no one's output, keeps it up throughout.
    wine build/windows/engine/bench/idle_baseline.exe --hidden >/dev/null 2>&1 </dev/null &
    ctest --preset windows --parallel 2 2>&1 | tee build/windows-tests.log |
      grep -vE '^ +Start|Test +#.*Passed'
    count_ctest build/windows-tests.log
  else
    failed=$((failed + 1))
  fi
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
