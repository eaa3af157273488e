#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test and a
# bounded headless run of the program, which must end with 0 and no sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh program tests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake --preset asan
cmake --build --preset asan
ctest --preset asan
log=$(mktemp)
./build/asan/game -engineframes=600 2>&1 | tee "$log"
if grep -q -E "ERROR: (Address|Leak)Sanitizer|runtime error:" "$log"; then
  echo "sanitizer report in the headless run" >&2
  exit 1
fi
