#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test through
# CTest (the preset "default").
set -euo pipefail
cd "$(dirname "$0")"
./build.sh test
ctest --preset default --parallel "$(nproc)"
