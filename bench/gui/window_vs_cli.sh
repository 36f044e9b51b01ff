#!/usr/bin/env bash
# Copies the same 10,000 files (2 to 14 KB) from the window (copy_bench, offscreen) and
# with tarnwick-cli, taking turns, each into a fresh folder, and prints the medians and
# their ratio. The window's figure runs from the press of "Copy To ..." to its summary
# line; the command line's is the whole run, its open included.
# Usage: bench/gui/window_vs_cli.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
cli="$build/cli/tarnwick-cli"
window="$build/bench/gui/copy_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/generate_project" "$work/proj" --components 100 --files 100 --shared-parts 0 \
    --content 2048 14336 2>/dev/null

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

for ((i = 0; i < runs; i++)); do
    rm -rf "$work/out"
    sync
    start=$(now)
    "$cli" copy "$work/proj/Board.veb" "$work/out" --check Board.veb > /dev/null 2>&1
    awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }' >> "$work/cli.times"

    rm -rf "$work/out"
    mkdir "$work/out"
    sync
    QT_QPA_PLATFORM=offscreen "$window" "$work/proj/Board.veb" "$work/out" 2>/dev/null > "$work/window.one"
    grep -q 'Copy done: ' "$work/window.one" || { echo "the window's copy failed: $(cat "$work/window.one")" >&2; exit 1; }
    cut -f1 "$work/window.one" >> "$work/window.times"
done
c=$(median < "$work/cli.times")
w=$(median < "$work/window.times")
printf 'files copied          %d\n' "$(find "$work/out" -type f | wc -l)"
printf 'tarnwick-cli copy     %.3f s (median of %d)\n' "$c" "$runs"
printf 'window copy           %.3f s (median of %d)\n' "$w" "$runs"
printf "ratio                 %.2f\n" "$(awk -v a="$w" -v b="$c" 'BEGIN { print a / b }')"
