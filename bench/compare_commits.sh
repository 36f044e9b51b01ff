#!/usr/bin/env bash
# Whether a change makes the programs slower: builds tarnwick-cli at two commits and sets
# them side by side on the real tree of bench/linux_copy.sh, the two taking turns (the
# order flipping every run), several times:
#   open     tarnwick-cli tree of the whole project, which reads every file of it
#   fresh    tarnwick-cli copy of every file into an empty folder
#   update   the same copy again into its filled folder, nothing having changed
# and prints the medians per commit and their ratio, NEW / OLD.
#
# Usage: bench/compare_commits.sh [OLD [NEW [RUNS]]]
#   OLD defaults to HEAD~1, NEW to HEAD, RUNS to 5. NEW (or OLD) "worktree" stands for the
#   tracked files as they are now, changes not yet committed included.
# Each commit is built once (RelWithDebInfo, the programs only, with ccache when it is
# there) into a folder named by its tree under ${TARNWICK_BENCH_CACHE:-~/.cache/tarnwick-bench}/commits/,
# and found there next time. JOBS sets the build's parallel jobs (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
old_rev=${1:-HEAD~1}
new_rev=${2:-HEAD}
runs=${3:-5}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/compare_commits.sh [OLD [NEW [RUNS]]]" >&2; exit 2; }

note() { echo "compare_commits: $*" >&2; }
die() { echo "compare_commits: $*" >&2; exit 1; }
source bench/table.sh
source bench/linux_tree.sh

builds=${TARNWICK_BENCH_CACHE:-$HOME/.cache/tarnwick-bench}/commits
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# The commit rev names; for "worktree" one made of the tracked files as they stand,
# stored in no branch.
commit_of() {
    if [ "$1" = worktree ]; then
        local stash
        stash=$(git stash create)
        echo "${stash:-$(git rev-parse HEAD)}"
    else
        git rev-parse --verify --quiet "$1^{commit}" || die "no such commit: $1"
    fi
}

# Builds commit $1 unless built before, and prints its build folder.
build_commit() {
    local tree dir
    tree=$(git rev-parse "$1^{tree}")
    dir="$builds/$tree"
    if [ ! -x "$dir/build/cli/tarnwick-cli" ]; then
        note "building $(git log -1 --format='%h %s' "$1")"
        rm -rf "$dir"
        mkdir -p "$dir/src"
        git archive "$1" | tar -x -C "$dir/src"
        cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
            -DTARNWICK_BUILD_APP=OFF -DTARNWICK_BUILD_BENCH=ON "${launcher[@]}" > "$dir/configure.log" 2>&1 ||
            { tail -n 20 "$dir/configure.log" >&2; die "configuring $1 failed"; }
        cmake --build "$dir/build" -j"${JOBS:-2}" --target tarnwick-cli describe_folder > "$dir/build.log" 2>&1 ||
            { tail -n 20 "$dir/build.log" >&2; die "building $1 failed"; }
    fi
    echo "$dir/build"
}

old_commit=$(commit_of "$old_rev")
new_commit=$(commit_of "$new_rev")
old_build=$(build_commit "$old_commit")
new_build=$(build_commit "$new_commit")
declare -A cli=([old]="$old_build/cli/tarnwick-cli" [new]="$new_build/cli/tarnwick-cli")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
linux_tree "$new_build/bench/describe_folder" "$work/describe.log"
outputs=("$cache/out-old" "$cache/out-new")
trap 'rm -rf "$work" "${outputs[@]}"' EXIT
rm -rf "${outputs[@]}"

# Exit status 1 says some file was not copied, which both commits should say alike;
# the comparison of the outputs after the first run tells whether they do.
copy_with() {
    local status=0
    "${cli[$1]}" copy "$project" "$cache/out-$1" --check linux.veb > /dev/null 2> "$work/$1.err" || status=$?
    [ "$status" -le 1 ] || { cat "$work/$1.err" >&2; die "the $1 commit's copy failed ($status)"; }
}
open_with() {
    "${cli[$1]}" tree "$project" > /dev/null 2> "$work/$1.err" || { cat "$work/$1.err" >&2; die "the $1 commit's tree failed"; }
}
timed() {
    local start
    sync
    start=$(now)
    "$@"
    elapsed "$start"
}

for ((i = 0; i < runs; i++)); do
    note "run $((i + 1)) of $runs"
    sides=(old new)
    [ $((i % 2)) -eq 1 ] && sides=(new old)
    for side in "${sides[@]}"; do
        timed open_with "$side" >> "$work/$side.open"
        rm -rf "$cache/out-$side"
        timed copy_with "$side" >> "$work/$side.fresh"
        timed copy_with "$side" >> "$work/$side.update"
    done
    if [ "$i" -eq 0 ]; then
        for side in old new; do "${cli[$side]}" tree "$project" > "$work/$side.tree" 2> /dev/null; done
        cmp -s "$work/old.tree" "$work/new.tree" || note "warning: the two commits print different trees"
        listing() { (cd "$cache/out-$1" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort); }
        if ! cmp -s <(listing old) <(listing new); then
            note "warning: the two commits' copies hold different files (< old, > new):"
            diff <(listing old) <(listing new) | head -n 20 >&2 || true
        fi
        note "copy: $(tail -n 1 "$work/new.err")"
    fi
done

medianOf() { median < "$work/$1.$2"; }
echo "| what (median of $runs) | old $(git rev-parse --short "$old_commit") | new $(git rev-parse --short "$new_commit") | new / old |"
echo "|---|---|---|---|"
for phase in open fresh update; do
    case $phase in
        open) label="open: tree of the whole project" ;;
        fresh) label="copy into an empty folder" ;;
        update) label="copy into the filled folder" ;;
    esac
    o=$(medianOf old "$phase")
    n=$(medianOf new "$phase")
    echo "| $label | $(seconds "$o") | $(seconds "$n") | $(ratio "$n" "$o") |"
done
