#!/usr/bin/env bash
# Installs what is missing, then configures and builds in build/.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"
