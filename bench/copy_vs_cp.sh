#!/usr/bin/env bash
# Copies the same 10,000 files (2 to 14 KB) with tarnwick-cli and with cp --parents,
# taking turns, each into a fresh folder, and prints the medians and their ratio.
# Usage: bench/copy_vs_cp.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
cli="$build/cli/tarnwick-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/generate_project" "$work/proj" --components 100 --files 100 --shared-parts 0 \
    --content 2048 14336 2>/dev/null
(cd "$work/proj" && find . -type f | sed 's|^\./||' > "$work/list")

source "$(dirname "$0")/table.sh"

: > "$work/tarnwick.times"
: > "$work/cp.times"
for ((i = 0; i < runs; i++)); do
    rm -rf "$work/out"
    sync
    start=$(now)
    "$cli" copy "$work/proj/Board.veb" "$work/out" --check Board.veb > /dev/null
    awk -v a="$(now)" -v b="$start" "BEGIN { print a - b }" >> "$work/tarnwick.times"
    [ "$(find "$work/out" -type f | wc -l)" -eq "$(wc -l < "$work/list")" ] || { echo "file count differs" >&2; exit 1; }

    rm -rf "$work/out"
    sync
    start=$(now)
    mkdir "$work/out"
    (cd "$work/proj" && xargs -a "$work/list" -d '\n' cp --parents -t "$work/out")
    awk -v a="$(now)" -v b="$start" "BEGIN { print a - b }" >> "$work/cp.times"
done

t=$(median < "$work/tarnwick.times")
c=$(median < "$work/cp.times")
printf 'files copied          %d\n' "$(wc -l < "$work/list")"
printf 'tarnwick-cli copy     %.3f s (median of %d)\n' "$t" "$runs"
printf 'cp --parents          %.3f s (median of %d)\n' "$c" "$runs"
printf "ratio                 %.2f\n" "$(awk -v a="$t" -v b="$c" "BEGIN { print a / b }")"
