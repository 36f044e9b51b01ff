#!/usr/bin/env bash
# Copies a real source tree, Debian's linux-source-6.1 (some 70,000 files, 1.2 GB), with
# tarnwick-cli, with cp --parents and with rsync -a --files-from, all given the same files,
# and prints the medians as rows for the table in docs/developing.md.
#
# The tree is described by describe_folder, one component per folder; the files are
# those a copy of the whole project takes, as its dry run lists them, so the three tools
# copy the very same files. Each tool copies into its own folder, the tools taking turns:
#   fresh   into an empty folder
#   update  again into its filled folder, nothing having changed (cp rewrites every file,
#           rsync compares sizes and times, tarnwick-cli decides as its copy does)
# The outputs lie beside the sources, on the same disk, as users copy. Sources are read
# from the page cache after the first run; a sync before every timed run keeps one run's
# writes from being flushed during the next.
#
# Usage: bench/linux_copy.sh [RUNS]   (default 5)
# BUILD_DIR picks the build (default build/); TARNWICK_CLI, when set, names another
# tarnwick-cli to measure, describe_folder still coming from the build. TARNWICK_BASELINE,
# when set, names an earlier tarnwick-cli to measure in the same runs, taking its turn
# beside the others, so that a change is judged against it on the same machine and day.
# The package and its unpacked sources are kept in ${TARNWICK_BENCH_CACHE:-~/.cache/tarnwick-bench}.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/linux_copy.sh [RUNS]" >&2; exit 2; }
build=$(cd "${BUILD_DIR:-build}" 2> /dev/null && pwd) || { echo "build first: cmake --preset default && cmake --build --preset default" >&2; exit 2; }
cli=${TARNWICK_CLI:-$build/cli/tarnwick-cli}
describe="$build/bench/describe_folder"
[ -x "$cli" ] || { echo "build first: cmake --preset default && cmake --build --preset default" >&2; exit 2; }
[ -x "$describe" ] || cmake --build "$build" --target describe_folder > /dev/null
began=$(date +%s)

note() { echo "linux_copy: $*" >&2; }
die() { echo "linux_copy: $*" >&2; exit 1; }
source "$(dirname "$0")/table.sh"
source "$(dirname "$0")/linux_tree.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
linux_tree "$describe" "$work/describe.log"

tools=(tarnwick cp rsync)
baseline=${TARNWICK_BASELINE:-}
if [ -n "$baseline" ]; then
    [ -x "$baseline" ] || die "TARNWICK_BASELINE is no program: $baseline"
    tools=(tarnwick baseline cp rsync)
fi
outputs=()
for tool in "${tools[@]}"; do outputs+=("$cache/out-$tool"); done
cleanup() { rm -rf "$work" "${outputs[@]}"; }
trap cleanup EXIT
rm -rf "${outputs[@]}"

# The file list: every source the dry run of a whole copy would take, relative to the
# project folder, each once.
dry_status=0
"$cli" copy "$project" "$cache/out-dry-run" --dry-run --check linux.veb > "$work/dry" 2> "$work/dry.err" ||
    dry_status=$?
[ "$dry_status" -le 1 ] || { cat "$work/dry.err" >&2; die "the dry run failed ($dry_status)"; }
awk -F'\t' 'NF == 3 && $1 ~ /^[a-z-]+$/' "$work/dry" > "$work/plan"
note "dry run: $(wc -l < "$work/plan") lines; by action: $(cut -f1 "$work/plan" | sort | uniq -c | awk '{printf "%s %s  ", $2, $1}')"
# Only what the copy would write goes into the list; anything else is shown.
copyable='^(new|overwrite|same)$'
problems=$(awk -F'\t' -v ok="$copyable" '$1 !~ ok' "$work/plan" | wc -l)
if [ "$problems" -gt 0 ]; then
    note "left out of the list, as the copy would not write them (first 20):"
    awk -F'\t' -v ok="$copyable" '$1 !~ ok' "$work/plan" | head -n 20 >&2
fi
awk -F'\t' -v folder="$src/" -v ok="$copyable" '
    $1 !~ ok { next }
    index($2, folder) != 1 { print "outside the project folder: " $2 > "/dev/stderr"; bad = 1; next }
    { path = substr($2, length(folder) + 1); if (!seen[path]++) print path }
    END { exit bad }' "$work/plan" > "$work/list" || die "a source lies outside $src"
files=$(wc -l < "$work/list")
[ "$files" -gt 0 ] || die "the dry run lists no file"
sources=$(grep -vc -e '^components/' -e '^linux\.veb$' "$work/list" || true)
note "files: $files ($sources sources, the rest the project and its component files); described sources the tree does not reach: $((described - sources))"
bytes=$(cd "$src" && xargs -a "$work/list" -d '\n' stat -L -c %s | awk '{ s += $1 } END { print s }')

avail=$(df --output=avail -B1 "$cache" | tail -n 1)
[ "$avail" -gt $((bytes * 13 / 10 * ${#tools[@]})) ] ||
    die "$cache has $avail bytes free, too few for ${#tools[@]} copies of $bytes bytes"

run_tarnwick() { copy_with "$cli" "$1"; }
run_baseline() { copy_with "$baseline" "$1"; }
copy_with() {
    local status=0
    "$1" copy "$project" "$2" --check linux.veb > /dev/null 2> "$work/tarnwick.err" || status=$?
    # Exit status 1 says some file was not copied; the comparison of the outputs tells
    # whether any of the listed ones was.
    [ "$status" -le 1 ] || { cat "$work/tarnwick.err" >&2; return "$status"; }
}
run_cp() { mkdir -p "$1" && (cd "$src" && xargs -a "$work/list" -d '\n' cp --parents -t "$1"); }
run_rsync() { rsync -a --files-from="$work/list" "$src/" "$1/"; }

timed() {
    local tool=$1 phase=$2 start
    sync
    start=$(now)
    "run_$tool" "$cache/out-$tool" || die "$tool failed ($phase copy)"
    elapsed "$start" >> "$work/$tool.$phase.times"
}

listing() { (cd "$1" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort); }

for ((i = 0; i < runs; i++)); do
    note "run $((i + 1)) of $runs"
    for tool in "${tools[@]}"; do
        rm -rf "$cache/out-$tool"
        timed "$tool" fresh
    done
    if [ "$i" -eq 0 ]; then
        LC_ALL=C sort "$work/list" > "$work/expected"
        note "tarnwick-cli: $(tail -n 1 "$work/tarnwick.err")"
        for tool in "${tools[@]}"; do
            listing "$cache/out-$tool" > "$work/$tool.listing"
            if ! cmp -s "$work/expected" "$work/$tool.listing"; then
                diff "$work/expected" "$work/$tool.listing" | head -n 20 >&2
                die "$tool's output does not hold the listed files (< listed, > found)"
            fi
        done
    fi
    for tool in "${tools[@]}"; do
        timed "$tool" update
    done
done

medianOf() { median < "$work/$1.$2.times"; }

echo "| what | measured |"
echo "|---|---|"
row "$package: files copied" "$files"
row "$package: bytes" "$(awk -v b="$bytes" 'BEGIN { printf "%.2f GB (%d bytes)", b / 1e9, b }')"
row "$package: runs, medians of" "$runs"
for phase in fresh update; do
    label=$([ "$phase" = fresh ] && echo "fresh" || echo "update, no change")
    t=$(medianOf tarnwick "$phase")
    c=$(medianOf cp "$phase")
    r=$(medianOf rsync "$phase")
    row "$label: tarnwick-cli copy" "$(seconds "$t")"
    row "$label: cp --parents" "$(seconds "$c")"
    row "$label: rsync -a --files-from" "$(seconds "$r")"
    row "$label: ratio tarnwick / cp" "$(ratio "$t" "$c")"
    row "$label: ratio tarnwick / rsync" "$(ratio "$t" "$r")"
    if [ -n "$baseline" ]; then
        b=$(medianOf baseline "$phase")
        row "$label: baseline tarnwick-cli copy" "$(seconds "$b")"
        row "$label: ratio baseline / cp" "$(ratio "$b" "$c")"
    fi
done
note "took $(($(date +%s) - began)) s"
