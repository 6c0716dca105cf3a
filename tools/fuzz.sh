#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" preset: clang, address and
# undefined-behaviour sanitizers) and runs each reader's fuzzer for a while
# on a working copy of its seed corpus (build-fuzz/corpus/<target>), with
# fuzz/<target>.dict as dictionary when there is one.
#   tools/fuzz.sh [seconds-per-target] [target ...]     (default: 60 s, all)
#   tools/fuzz.sh replay [target ...]     runs each fuzz/regressions/<target>
#                                         file once; fails if any still crashes
# FUZZ_JOBS (default 1) runs that many copies of each fuzzer at once on the
# same working corpus, each with its own seed and log; the line then sums
# their executions.
# FUZZ_TIMEOUT (seconds, default 10) is how long one input may run before it
# counts as a hang; long runs at low priority on a busy machine need more, as
# a starved process can take seconds over an input that needs milliseconds
# (replay such a file on an idle machine before believing it).
# Each run prints one line per target (executions, rate, libFuzzer's final
# cov:/ft:, corpus size, new crash files) and appends it, dated, to
# build-fuzz/fuzz-summary.log. Crash files go to build-fuzz/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
all_targets=(obj stl ply picture gltf svg)

mode=fuzz
seconds=60
if [ "${1:-}" = replay ]; then
  mode=replay
  shift
elif [ $# -gt 0 ]; then
  seconds="$1"
  shift
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/%/_fuzz}" -- -j2 >/dev/null

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/fuzz/ubsan.supp"
if [ -f fuzz/lsan.supp ]; then export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp"; fi
limits=(-rss_limit_mb=2048 -timeout="${FUZZ_TIMEOUT:-10}")

status=0
if [ "$mode" = replay ]; then
  for target in "${targets[@]}"; do
    folder="fuzz/regressions/$target"
    files=()
    [ -d "$folder" ] && while IFS= read -r -d '' file; do files+=("$file"); done < <(find "$folder" -type f -print0 | sort -z)
    if [ ${#files[@]} -eq 0 ]; then
      echo "$target: no regression files"
      continue
    fi
    log="build-fuzz/$target-replay.log"
    # Given files rather than a folder, libFuzzer runs each once and stops at
    # the first that still crashes.
    if build-fuzz/fuzz/"${target}_fuzz" "${limits[@]}" "${files[@]}" >"$log" 2>&1; then
      echo "$target: ${#files[@]} regression files pass"
    else
      echo "$target: a regression file crashes again (see $log)"
      tail -40 "$log"
      status=1
    fi
  done
  exit $status
fi

# The last value libFuzzer printed for a "name: value" field, or "?". The log
# may hold raw bytes of inputs the target printed: read it as text anyway.
last_field() { grep -a -o "$1 *[0-9]*" "$2" | tail -1 | grep -o '[0-9]*$' || echo "?"; }

for target in "${targets[@]}"; do
  work="build-fuzz/corpus/$target"
  artifacts="build-fuzz/artifacts/$target"
  mkdir -p "$work" "$artifacts"
  cp -n fuzz/corpus/"$target"/* "$work"/ 2>/dev/null || true
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  # libFuzzer also writes its slowest input as slow-unit-*: a note, not a finding.
  before=$(find "$artifacts" -type f ! -name 'slow-unit-*' | wc -l)
  log="build-fuzz/$target.log"
  jobs="${FUZZ_JOBS:-1}"
  started=$(date +%s)
  ok=1
  pids=()
  for job in $(seq 1 "$jobs"); do
    job_log="$log"
    [ "$jobs" -gt 1 ] && job_log="build-fuzz/$target.$job.log"
    build-fuzz/fuzz/"${target}_fuzz" -max_total_time="$seconds" "${limits[@]}" "${dict[@]}" -seed="$job" \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" >"$job_log" 2>&1 &
    pids+=($!)
  done
  failed_log=""
  for job in $(seq 1 "$jobs"); do
    if ! wait "${pids[$((job - 1))]}"; then
      ok=0
      failed_log="$log"
      [ "$jobs" -gt 1 ] && failed_log="build-fuzz/$target.$job.log"
    fi
  done
  elapsed=$(($(date +%s) - started))
  runs=0
  rate=0
  cov=0
  ft=0
  for job in $(seq 1 "$jobs"); do
    job_log="$log"
    [ "$jobs" -gt 1 ] && job_log="build-fuzz/$target.$job.log"
    job_runs=$(last_field 'stat::number_of_executed_units:' "$job_log")
    job_rate=$(last_field 'stat::average_exec_per_sec:' "$job_log")
    job_cov=$(last_field ' cov:' "$job_log")
    job_ft=$(last_field ' ft:' "$job_log")
    [ "$job_runs" != "?" ] && runs=$((runs + job_runs))
    [ "$job_rate" != "?" ] && rate=$((rate + job_rate))
    [ "$job_cov" != "?" ] && [ "$job_cov" -gt "$cov" ] && cov=$job_cov
    [ "$job_ft" != "?" ] && [ "$job_ft" -gt "$ft" ] && ft=$job_ft
  done
  corpus=$(find "$work" -type f | wc -l)
  crashes=$(($(find "$artifacts" -type f ! -name 'slow-unit-*' | wc -l) - before))
  over=""
  [ "$jobs" -gt 1 ] && over=" over $jobs jobs"
  line="$target: $([ $ok = 1 ] && echo ok || echo FAILED), $runs runs in ${elapsed}s ($rate execs/s$over), cov $cov, ft $ft, corpus $corpus, $crashes new crash files"
  echo "$line"
  echo "$(date -u +%FT%TZ) $line" >>build-fuzz/fuzz-summary.log
  if [ $ok = 0 ]; then
    log="$failed_log"
    echo "  log: $log; crash files: $(find "$artifacts" -type f -newermt "@$((started - 1))" | tr '\n' ' ')"
    tail -40 "$log"
    status=1
  fi
done
exit $status
