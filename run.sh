#!/usr/bin/env bash
# Quick start: installs what is missing, builds the programs (build.sh, in
# build-programs/), and starts Tarnwick.
set -euo pipefail
cd "$(dirname "$0")"
./build.sh
exec ./build-programs/app/tarnwick
