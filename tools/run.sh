#!/usr/bin/env bash
# Builds the program and runs it headlessly for a bounded number of frames.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --preset default
cmake --build --preset default --target game_main
./build/default/game -engineframes=600
