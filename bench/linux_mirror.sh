#!/usr/bin/env bash
# What a mirror costs next to the update run it replaces: the real tree (Debian's
# linux-source-6.1, one component per folder) copied whole once, then per run
#   update  the same copy again, nothing having changed
#   mirror  the same copy with one top-level folder unchecked and --mirror, which moves
#           that folder's files (those the first copy wrote) to the trash
# and the whole copy again, untimed, to put them back. The trash is a fresh one per run,
# below the bench's folder and on the same disk, as a desktop's own is (XDG_DATA_HOME).
# Prints the medians and their ratio as rows for the table in docs/developing.md.
#
# Usage: bench/linux_mirror.sh [RUNS] [FOLDER]   (default 5, fs)
# BUILD_DIR picks the build (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
folder=${2:-fs}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/linux_mirror.sh [RUNS] [FOLDER]" >&2; exit 2; }
build=$(cd "${BUILD_DIR:-build}" 2> /dev/null && pwd) || { echo "build first: cmake --preset default && cmake --build --preset default" >&2; exit 2; }
cli="$build/cli/tarnwick-cli"
describe="$build/bench/describe_folder"
[ -x "$cli" ] || { echo "build first: cmake --preset default && cmake --build --preset default" >&2; exit 2; }
[ -x "$describe" ] || cmake --build "$build" --target describe_folder > /dev/null

note() { echo "linux_mirror: $*" >&2; }
die() { echo "linux_mirror: $*" >&2; exit 1; }
source "$(dirname "$0")/table.sh"
source "$(dirname "$0")/linux_tree.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
linux_tree "$describe" "$work/describe.log"
out="$cache/out-mirror"
trash="$cache/trash-mirror"
cleanup() { rm -rf "$work" "$out" "$trash"; }
trap cleanup EXIT
export XDG_DATA_HOME="$trash"

node="linux.veb/$package\\$folder"
copy() {
    local status=0
    "$cli" copy "$project" "$out" --check linux.veb "$@" > /dev/null 2> "$work/err" || status=$?
    [ "$status" -le 1 ] || { cat "$work/err" >&2; die "the copy failed ($status)"; }
}
timed() {
    local phase=$1 start
    shift
    sync
    start=$(now)
    copy "$@"
    elapsed "$start" >> "$work/$phase.times"
    note "$phase: $(tail -n 1 "$work/err")"
}

rm -rf "$out" "$trash"
copy
note "first copy: $(tail -n 1 "$work/err")"
for ((i = 0; i < runs; i++)); do
    note "run $((i + 1)) of $runs"
    rm -rf "$trash"
    timed update
    timed mirror --uncheck "$node" --mirror
    grep -q "removed to the trash" "$work/err" || die "the mirror removed nothing: $(tail -n 1 "$work/err")"
    copy
done

u=$(median < "$work/update.times")
m=$(median < "$work/mirror.times")
echo "| what | measured |"
echo "|---|---|"
row "$package, $folder unchecked: files to the trash" "$(find "$trash/Trash/files" -type f | wc -l)"
row "runs, medians of" "$runs"
row "update, no change: tarnwick-cli copy" "$(seconds "$u")"
row "mirror: tarnwick-cli copy --mirror" "$(seconds "$m")"
row "mirror / update" "$(ratio "$m" "$u")"
