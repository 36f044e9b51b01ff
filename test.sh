#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test as CI does: the preset "ci",
# in build-ci/, with the tests and benchmarks and every compiler warning an error.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh test
cmake --preset ci > /dev/null
cmake --build --preset ci --parallel "$(nproc)"
ctest --preset ci --parallel "$(nproc)"
