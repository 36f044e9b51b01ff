#!/usr/bin/env bash
# The window's peak memory over a copy of the generated project of 615,001 nodes whose
# sources were never written (nearly every node's file missing: a copy of them logs two
# lines each), against 1.5 times its memory after the open plus 100 bytes a log line.
# Prints copy_memory_bench's figures; exits 1 when the peak passed the bound.
# Usage: bench/gui/copy_memory.sh    BUILD_DIR picks the build (default build/).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${BUILD_DIR:-build}" 2> /dev/null && pwd) || { echo "build first: cmake --preset default && cmake --build --preset default" >&2; exit 2; }
bench="$build/bench/gui/copy_memory_bench"
generate="$build/bench/generate_project"
[ -x "$bench" ] && [ -x "$generate" ] ||
    { echo "build first: cmake --build build --target copy_memory_bench generate_project" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$generate" "$work/bare" --components 3000 --files 60 --modules 16 --module-files 35 --shared-parts 4 2> /dev/null
QT_QPA_PLATFORM=offscreen "$bench" "$work/bare/Board.veb" "$work/out"
