#!/usr/bin/env bash
# Installs what is missing, then configures and builds in build/. Without arguments only
# the programs are built; "test" builds the tests and benchmarks too, with what they need.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh "$@"
# The preset "default" in CMakePresets.json, with the tests and benchmarks on or off.
if [ "${1:-}" = test ]; then
  cmake --preset default -DTARNWICK_BUILD_TESTS=ON -DTARNWICK_BUILD_BENCH=ON > /dev/null
elif [ ! -f build/CMakeCache.txt ]; then
  cmake --preset default -DTARNWICK_BUILD_TESTS=OFF -DTARNWICK_BUILD_BENCH=OFF > /dev/null
fi
cmake --build build --parallel "$(nproc)"
