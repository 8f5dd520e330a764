#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang (every library instrumented, ASan and UBSan on) and runs
# each for a bounded time from its committed seed corpus. Any crash, sanitizer report, leak or
# timeout fails the script; the input that caused it is left in build-fuzz/artifacts/.
#   FUZZ_SECONDS  time per target (default 60)
#   FUZZ_JOBS     build parallelism (default 4)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-4}
dir=build-fuzz

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DSTARFILTER_SANITIZE=ON -DSTARFILTER_FUZZ=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DSTARFILTER_BUILD_BENCH=OFF -DSTARFILTER_BUILD_CLI=OFF >/dev/null
cmake --build "$dir" -j"$jobs" --target fuzz_pipeline fuzz_commands

mkdir -p "$dir/artifacts"
for target in fuzz_pipeline fuzz_commands; do
  work="$dir/corpus/$target"
  mkdir -p "$work"
  echo "== $target: ${seconds}s"
  # The working corpus grows from the committed seeds; the seeds themselves are only read.
  # The fuzzer's running commentary goes to a log; its closing figures, or the report of a
  # finding, are printed.
  log="$dir/$target.log"
  status=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$dir/bin/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$dir/artifacts/$target-" "$work" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "$target: finding (exit $status); input in $dir/artifacts/"
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb|stat::new_units_added)' "$log" || true
  echo "$target: no finding; corpus $(ls "$work" | wc -l) inputs"
done
