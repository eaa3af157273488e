#!/usr/bin/env bash
# Installs the Debian packages that the named uses need, only those that are missing:
#   program  the program alone (tools/run.sh)
#   tests    the test binaries and the developer-tool client test (tools/test.sh)
#   bench    the benchmark programs, which time our code beside Google Benchmark's, oneTBB's and mimalloc's
#   clang    the newest clang Debian ships (the clang preset)
#   clang16  clang 16 (the clang16 preset)
#   fuzz     clang 16 with its sanitizer and libFuzzer runtime (tools/fuzz.sh)
#   bash tools/deps.sh program tests ...
set -euo pipefail
packages=()
for use in "$@"; do
  case "$use" in
    program) packages+=(cmake ninja-build g++ ccache pkg-config libturbojpeg0-dev rapidjson-dev libboost-context-dev) ;;
    tests) packages+=(libgtest-dev libgmock-dev python3) ;;
    bench) packages+=(libbenchmark-dev libtbb-dev libmimalloc-dev) ;;
    clang) packages+=(clang-22) ;;
    clang16) packages+=(clang-16) ;;
    fuzz) packages+=(clang-16 libclang-rt-16-dev) ;;
    *) echo "deps.sh: unknown use '$use'" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
