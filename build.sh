#!/usr/bin/env bash
# Installs what is missing, then configures and builds in build/. Without arguments only
# the programs are built; "test" builds the tests and benchmarks too, with what they need,
# and makes every compiler warning an error, as CI has it.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh "$@"
# The preset "default" in CMakePresets.json, with the tests and benchmarks on or off.
if [ "${1:-}" = test ]; then
  cmake --preset default -DBUILD_TESTING=ON -DTARNWICK_BUILD_BENCH=ON \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON > /dev/null
elif [ ! -f build/CMakeCache.txt ]; then
  cmake --preset default -DBUILD_TESTING=OFF -DTARNWICK_BUILD_BENCH=OFF > /dev/null
fi
cmake --build --preset default --parallel "$(nproc)"
