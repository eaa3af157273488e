#!/usr/bin/env bash
# Builds the fuzz programs (clang, the fuzz preset) and runs each on its corpus in
# fuzz/corpus/<name> for FUZZ_SECONDS seconds (30 by default), all at once. Inputs the
# fuzzer finds go to a scratch directory, not the corpus; an input that fails is kept under
# build/fuzz/failures and named, and the script ends with 1. Add such an input to the corpus
# once its fault is mended, so that it is tried on every run from then on.
#   bash tools/fuzz.sh [name ...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
bash tools/deps.sh program fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do names+=("$(basename "$dir")"); done
fi

failures=build/fuzz/failures
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$failures"

# Leaks are left to the test builds: the program keeps some start-up records for the whole
# process, which a per-input leak check would count.
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
pids=()
for name in "${names[@]}"; do
  mkdir -p "$scratch/$name"
  ./build/fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
      -artifact_prefix="$failures/$name-" -print_final_stats=1 \
      "$scratch/$name" "fuzz/corpus/$name" >"$scratch/$name.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/$name.log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz $name: $runs inputs, no fault"
  else
    failed=1
    echo "fuzz $name: FAILED"
    tail -n 60 "$scratch/$name.log"
  fi
done
exit $failed
