#!/usr/bin/env bash
# Builds and runs every test twice: once in a Release build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Installs the Debian packages it needs on a fresh machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

run_suite() {  # build-dir, extra cmake arguments...
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

run_suite build -DSTARFILTER_BUILD_BENCH=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-asan -DSTARFILTER_SANITIZE=ON -DSTARFILTER_BUILD_BENCH=OFF

# Bounded fuzzing of the pipeline and the commands (FUZZ_SECONDS per target, default 60).
if command -v clang++-14 >/dev/null 2>&1; then
  FUZZ_SECONDS=${FUZZ_SECONDS:-60} scripts/fuzz.sh
fi
