#!/usr/bin/env bash
# Builds the program alone (no tests, no benchmarks) and runs it headlessly for a bounded
# number of frames.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh program
cmake --preset program
cmake --build --preset program
./build/program/game -engineframes=600
