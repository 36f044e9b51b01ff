#!/usr/bin/env bash
# Quick start: installs what is missing, builds, and starts Tarnwick.
set -euo pipefail
cd "$(dirname "$0")"
./build.sh
exec ./build/app/tarnwick
