#!/usr/bin/env bash
# The core's tests again under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/); the copy's tests and the window's copy, which run threads, under
# ThreadSanitizer (build-tsan/); then each fuzz target for a while on its corpus
# (build-fuzz/). FUZZ_SECONDS sets how long each target runs (60 by default; 0 skips
# fuzzing).
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh fuzz

jobs="$(nproc)"
fuzz_seconds="${FUZZ_SECONDS:-60}"

# Each build is the preset of its name in CMakePresets.json, which makes warnings errors
# as in every CI build; each test preset sets the sanitizer's options.
for preset in asan tsan; do
  cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset" --parallel "$jobs"
  ctest --preset "$preset" --parallel "$jobs"
done

[ "$fuzz_seconds" -gt 0 ] || exit 0
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz --parallel "$jobs"

# The project target writes its files for every input: a memory-backed folder makes it
# several times faster where there is one.
fuzz_tmp="${TMPDIR:-/tmp}"
[ -d /dev/shm ] && [ -w /dev/shm ] && fuzz_tmp=/dev/shm

# Both targets at once, one per core. New inputs go to build-fuzz/corpus-*, the kept
# seeds and regression cases in fuzz/corpus/ are only read.
pids=()
for name in reader project; do
  mkdir -p "build-fuzz/corpus-$name"
  TMPDIR="$fuzz_tmp" "build-fuzz/fuzz/tarnwick_${name}_fuzz" \
    -dict=fuzz/keywords.dict -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/$name-" \
    "build-fuzz/corpus-$name" "fuzz/corpus/$name" > "build-fuzz/$name.log" 2>&1 &
  pids+=($!)
done
status=0
for i in 0 1; do
  name=$([ "$i" -eq 0 ] && echo reader || echo project)
  if wait "${pids[$i]}"; then
    echo "fuzz $name: $(grep -E '^stat::number_of_executed_units' "build-fuzz/$name.log" | awk '{print $2}') inputs in ${fuzz_seconds}s, no finding"
  else
    status=1
    echo "fuzz $name: FAILED, see build-fuzz/$name.log; its last lines:"
    tail -n 40 "build-fuzz/$name.log"
  fi
done
exit "$status"
