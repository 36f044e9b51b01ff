#!/usr/bin/env bash
# Archives a real source tree, Debian's linux-source-6.1 (some 70,000 files), with
# tarnwick-cli archive, with tar -czf and with zip -q -@, all given the same files at the
# same compression level (gzip's and zip's default, 6), and prints the medians and the
# ratios tarnwick-cli / tar and tarnwick-cli / zip.
#
# The files are those the archive's own dry run of the whole project lists, each once,
# relative to the project folder, which tar and zip are run in. Sources are read from the
# page cache after a first run that is not timed; the archives go beside the sources, on
# the same disk, and are removed before each run.
#
# Usage: bench/archive_vs_tar.sh [RUNS]   (default 3)
# BUILD_DIR picks the build (default build/). The tree is kept in
# ${TARNWICK_BENCH_CACHE:-~/.cache/tarnwick-bench}, as bench/linux_tree.sh prepares it.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/archive_vs_tar.sh [RUNS]" >&2; exit 2; }
build=$(cd "${BUILD_DIR:-build}" 2> /dev/null && pwd) || { echo "build first: cmake --preset default && cmake --build --preset default" >&2; exit 2; }
cli="$build/cli/tarnwick-cli"
describe="$build/bench/describe_folder"
[ -x "$cli" ] || { echo "build first: cmake --preset default && cmake --build --preset default" >&2; exit 2; }
[ -x "$describe" ] || cmake --build "$build" --target describe_folder > /dev/null
command -v zip > /dev/null || { echo "archive_vs_tar: zip is missing" >&2; exit 2; }

note() { echo "archive_vs_tar: $*" >&2; }
die() { echo "archive_vs_tar: $*" >&2; exit 1; }
source "$(dirname "$0")/table.sh"
source "$(dirname "$0")/linux_tree.sh"

work=$(mktemp -d)
linux_tree "$describe" "$work/describe.log"
out="$cache/archive-bench"
trap 'rm -rf "$work" "$out"' EXIT
rm -rf "$out"
mkdir -p "$out"

# The file list: what the archive's dry run would add, relative to the project folder, each once.
status=0
"$cli" archive "$project" "$out/dry.tar.gz" --dry-run --check linux.veb > "$work/dry" 2> "$work/dry.err" || status=$?
[ "$status" -le 1 ] || { cat "$work/dry.err" >&2; die "the dry run failed ($status)"; }
awk -F'\t' -v folder="$src/" '
    $1 != "new" && $1 != "outside" { next }
    index($2, folder) != 1 { print "outside the project folder: " $2 > "/dev/stderr"; bad = 1; next }
    { path = substr($2, length(folder) + 1); if (!seen[path]++) print path }
    END { exit bad }' "$work/dry" > "$work/list" || die "a source lies outside $src"
files=$(wc -l < "$work/list")
[ "$files" -gt 0 ] || die "the dry run lists no file"
bytes=$(cd "$src" && xargs -a "$work/list" -d '\n' stat -L -c %s | awk '{ s += $1 } END { print s }')
note "$files files, $((bytes / 1000000)) MB; $(nproc) cores"

# Each command once untimed (the page cache), then RUNS times, the tools taking turns.
declare -A commands=(
    [tarnwick-tgz]="\"$cli\" archive \"$project\" \"$out/t.tar.gz\" --check linux.veb > /dev/null 2>&1"
    [tar]="tar -czf \"$out/tar.tar.gz\" -C \"$src\" --verbatim-files-from -T \"$work/list\""
    [tarnwick-zip]="\"$cli\" archive \"$project\" \"$out/t.zip\" --check linux.veb > /dev/null 2>&1"
    [zip]="cd \"$src\" && zip -q -6 -@ \"$out/zip.zip\" < \"$work/list\""
)
order=(tarnwick-tgz tar tarnwick-zip zip)
declare -A outputs=([tarnwick-tgz]="$out/t.tar.gz" [tar]="$out/tar.tar.gz" [tarnwick-zip]="$out/t.zip" [zip]="$out/zip.zip")
declare -A times
for tool in "${order[@]}"; do
    rm -f "${outputs[$tool]}"
    bash -c "${commands[$tool]}" || [ "$tool" = tarnwick-tgz ] || [ "$tool" = tarnwick-zip ] || die "$tool failed"
done
for ((run = 1; run <= runs; ++run)); do
    for tool in "${order[@]}"; do
        rm -f "${outputs[$tool]}"
        sync
        start=$(now)
        bash -c "${commands[$tool]}" || true
        times[$tool]+="$(elapsed "$start") "
    done
    note "run $run: $(for tool in "${order[@]}"; do printf '%s %s  ' "$tool" "$(echo "${times[$tool]}" | awk '{print $NF}')"; done)"
done
# The same entries in each pair.
[ "$(tar -tzf "$out/t.tar.gz" | wc -l)" -eq "$files" ] || die "the .tar.gz does not hold $files entries"
[ "$(tar -tzf "$out/tar.tar.gz" | wc -l)" -eq "$files" ] || die "tar's .tar.gz does not hold $files entries"

declare -A medians
for tool in "${order[@]}"; do medians[$tool]=$(echo "${times[$tool]}" | tr ' ' '\n' | grep . | median); done
echo "files: $files, $((bytes / 1000000)) MB, median of $runs runs"
for tool in "${order[@]}"; do printf '%-14s %s\n' "$tool" "$(seconds "${medians[$tool]}")"; done
printf 'sizes: tarnwick .tar.gz %s, tar %s; tarnwick .zip %s, zip %s\n' \
    "$(stat -c %s "$out/t.tar.gz")" "$(stat -c %s "$out/tar.tar.gz")" "$(stat -c %s "$out/t.zip")" "$(stat -c %s "$out/zip.zip")"
echo "tarnwick / tar -czf: $(ratio "${medians[tarnwick-tgz]}" "${medians[tar]}")"
echo "tarnwick / zip:      $(ratio "${medians[tarnwick-zip]}" "${medians[zip]}")"
