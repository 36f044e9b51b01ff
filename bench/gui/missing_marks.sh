#!/usr/bin/env bash
# Times the look for missing files from the window (marks_bench, offscreen) on the
# generated project of 615,001 nodes, once without its source files (nearly every node
# marked) and once with them (none marked), and on the real source tree
# bench/linux_copy.sh describes (Debian's linux-source-6.1, its project linux.veb), and
# prints marks_bench's medians as rows for the table in docs/developing.md.
#
# Usage: bench/gui/missing_marks.sh [RUNS]   (default 3)
# BUILD_DIR picks the build (default build/). LINUX_PROJECT names the real tree's project
# (default linux.veb in ${TARNWICK_BENCH_CACHE:-~/.cache/tarnwick-bench}/src, which
# bench/linux_copy.sh 1 writes); without it that part is left out.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-3}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/gui/missing_marks.sh [RUNS]" >&2; exit 2; }
build=$(cd "${BUILD_DIR:-build}" 2> /dev/null && pwd) || { echo "build first: cmake --preset default && cmake --build --preset default" >&2; exit 2; }
bench="$build/bench/gui/marks_bench"
generate="$build/bench/generate_project"
[ -x "$bench" ] && [ -x "$generate" ] ||
    { echo "build first: cmake --build build --target marks_bench generate_project" >&2; exit 2; }
linux=${LINUX_PROJECT:-${TARNWICK_BENCH_CACHE:-$HOME/.cache/tarnwick-bench}/src/linux.veb}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

measure() {
    local label=$1 project=$2
    QT_QPA_PLATFORM=offscreen "$bench" "$project" "$runs" 2> "$work/err" > "$work/out" ||
        { cat "$work/err" >&2; echo "missing_marks: marks_bench failed on $project" >&2; exit 1; }
    while IFS=$'\t' read -r what value; do
        printf '| %-56s | %-20s |\n' "$label: $what" "$value"
    done < "$work/out"
}

echo "| what | measured |"
echo "|---|---|"
# The project of bench/run.sh: 3,000 components of 60 files, each holding 4 of 16 shared
# module parts of 35 files.
shape=(--components 3000 --files 60 --modules 16 --module-files 35 --shared-parts 4)
"$generate" "$work/bare" "${shape[@]}" 2> /dev/null
measure "615,001 nodes, no sources" "$work/bare/Board.veb"
rm -rf "$work/bare"
"$generate" "$work/full" "${shape[@]}" --content 1 1 2> /dev/null
measure "615,001 nodes, every source" "$work/full/Board.veb"
rm -rf "$work/full"
if [ -f "$linux" ]; then
    measure "linux-source-6.1" "$linux"
else
    echo "missing_marks: no $linux, the real tree left out (bench/linux_copy.sh 1 writes it)" >&2
fi
