#!/usr/bin/env bash
# Installs the Debian packages the builds need, only those that are missing: clang-16 and its
# sanitizer runtime for the clang and fuzz builds CI runs, python3 for the developer-tool client
# test.
set -euo pipefail
packages=(cmake ninja-build g++ clang-16 libclang-rt-16-dev pkg-config libgtest-dev libgmock-dev libbenchmark-dev libturbojpeg0-dev rapidjson-dev libboost-context-dev libtbb-dev python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
