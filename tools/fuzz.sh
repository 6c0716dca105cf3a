#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" preset: clang, address and
# undefined-behaviour sanitizers) and runs each reader's fuzzer for a while
# on a working copy of its seed corpus.
#   tools/fuzz.sh [seconds-per-target] [target ...]     (default: 60 s, all)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(obj stl ply picture gltf)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -- -j2 >/dev/null

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/fuzz/ubsan.supp"
if [ -f fuzz/lsan.supp ]; then export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp"; fi

status=0
for target in "${targets[@]}"; do
  work="build-fuzz/corpus/$target"
  mkdir -p "$work"
  cp -n fuzz/corpus/"$target"/* "$work"/ 2>/dev/null || true
  log="build-fuzz/$target.log"
  if build-fuzz/fuzz/"${target}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
       -print_final_stats=1 -artifact_prefix="build-fuzz/${target}-" "$work" >"$log" 2>&1; then
    rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    echo "$target: ok, $runs runs, $rate execs/s"
  else
    echo "$target: FAILED (see $log)"
    tail -40 "$log"
    status=1
  fi
done
exit $status
