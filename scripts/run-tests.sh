#!/usr/bin/env bash
# Builds and runs every test twice: once in a Release build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer; then fuzzes the pipeline and the commands for a bounded time.
# Installs the Debian packages it needs on a fresh machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
passed=0
failed=0

run_suite() {  # build-dir, extra cmake arguments...
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" || return 1
  cmake --build "$dir" -j"$jobs" || return 1
  local log="$dir/ctest.log" status=0
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" 2>&1 | tee "$log" || status=$?
  local total fail
  total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -n 1)
  fail=$(sed -n 's/.*, \([0-9]*\) tests failed out of .*/\1/p' "$log" | tail -n 1)
  passed=$((passed + ${total:-0} - ${fail:-0}))
  failed=$((failed + ${fail:-0}))
  [ "$status" -eq 0 ] && [ -n "$total" ] && [ "${fail:-0}" -eq 0 ]
}

suites_ok=0
run_suite build -DSTARFILTER_BUILD_BENCH=ON || suites_ok=1
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-asan -DSTARFILTER_SANITIZE=ON -DSTARFILTER_BUILD_BENCH=OFF || suites_ok=1

# Bounded fuzzing of the pipeline and the commands (FUZZ_SECONDS per target, default 60).
fuzz_ok=0
if command -v clang++-14 >/dev/null 2>&1; then
  FUZZ_SECONDS=${FUZZ_SECONDS:-60} scripts/fuzz.sh || fuzz_ok=1
fi

[ "$fuzz_ok" -eq 0 ] || echo "fuzzing found a failure (see build-fuzz/artifacts/)"
echo "$passed passed, $failed failed"
[ "$suites_ok" -eq 0 ] && [ "$fuzz_ok" -eq 0 ]
