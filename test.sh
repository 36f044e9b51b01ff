#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
./build.sh test
cd build
ctest --output-on-failure --parallel "$(nproc)"
