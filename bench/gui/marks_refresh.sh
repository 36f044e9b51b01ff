#!/usr/bin/env bash
# How long the marks of missing files take to be looked at again, as a copy or a preview
# starts that look, against a dry run of a copy of the whole project, on the real source
# tree bench/linux_copy.sh describes (Debian's linux-source-6.1, its project linux.veb),
# warm: both read the same folders. Prints the medians and their ratio, which should
# stay at or below 0.3.
# Usage: bench/gui/marks_refresh.sh [RUNS]   (default 3)
# BUILD_DIR picks the build (default build/). LINUX_PROJECT names the project (default
# linux.veb in ${TARNWICK_BENCH_CACHE:-~/.cache/tarnwick-bench}/src, which
# bench/linux_copy.sh 1 writes).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-3}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/gui/marks_refresh.sh [RUNS]" >&2; exit 2; }
build=$(cd "${BUILD_DIR:-build}" 2> /dev/null && pwd) || { echo "build first: cmake --preset default && cmake --build --preset default" >&2; exit 2; }
bench="$build/bench/gui/marks_bench"
cli="$build/cli/tarnwick-cli"
[ -x "$bench" ] && [ -x "$cli" ] || { echo "build first: cmake --build build --target marks_bench tarnwick-cli" >&2; exit 2; }
project=${LINUX_PROJECT:-${TARNWICK_BENCH_CACHE:-$HOME/.cache/tarnwick-bench}/src/linux.veb}
[ -f "$project" ] || { echo "marks_refresh: no $project (bench/linux_copy.sh 1 writes it)" >&2; exit 2; }
root=$(basename "$project")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The dry run of a copy of every node into a folder that does not exist yet.
dry=()
for ((i = 0; i < runs + 1; ++i)); do
    start=$(date +%s%N)
    "$cli" copy "$project" "$work/out" --dry-run --check "$root" > /dev/null 2>&1 || [ $? -le 1 ]
    end=$(date +%s%N)
    # The first warms the disk's cache.
    [ "$i" -eq 0 ] || dry+=($(((end - start) / 1000000)))
done
dry_ms=$(printf '%s\n' "${dry[@]}" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}')
again_ms=$(QT_QPA_PLATFORM=offscreen "$bench" "$project" "$runs" 2> /dev/null |
    awk -F'\t' '/^look again/ {print $2+0}')
echo "| what | measured |"
echo "|---|---|"
echo "| dry run of a whole copy (median) | $dry_ms ms |"
echo "| marks looked at again (median) | $again_ms ms |"
echo "| ratio | $(awk -v a="$again_ms" -v d="$dry_ms" 'BEGIN {printf "%.2f", a / d}') |"
