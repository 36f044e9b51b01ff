#!/usr/bin/env bash
# Copies the real source tree bench/linux_copy.sh describes (Debian's linux-source-6.1,
# its project linux.veb) from the window (copy_bench, offscreen) and with tarnwick-cli,
# both with the top node checked, taking turns, and prints the medians as rows for the
# table in docs/developing.md:
#   fresh   into an empty folder
#   update  again into the filled folder, nothing having changed
# The window makes both copies in one window, the update after the fresh one, as a user
# copying twice would; its figure runs from the press of "Copy To ..." to its summary
# line, the command line's is the whole run, its open included. The window's growth per
# copy is what its log pane keeps of the copy, and whatever the copy left behind.
#
# Usage: bench/gui/linux_window_vs_cli.sh [RUNS]   (default 3)
# BUILD_DIR picks the build (default build/). TARNWICK_BASELINE_WINDOW, when set, names an
# earlier copy_bench to measure in the same runs, taking its turn after the others. Run
# bench/linux_copy.sh once before, which fetches and describes the tree; this script only
# reads it. The outputs lie beside the sources, in folders of their own.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-3}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/gui/linux_window_vs_cli.sh [RUNS]" >&2; exit 2; }
build=$(cd "${BUILD_DIR:-build}" 2> /dev/null && pwd) || { echo "build first: cmake --preset default && cmake --build --preset default" >&2; exit 2; }
cli="$build/cli/tarnwick-cli"
window="$build/bench/gui/copy_bench"
[ -x "$cli" ] && [ -x "$window" ] || { echo "build first: cmake --build build --target tarnwick-cli copy_bench" >&2; exit 2; }
cache=${TARNWICK_BENCH_CACHE:-$HOME/.cache/tarnwick-bench}
project="$cache/src/linux.veb"
[ -f "$project" ] || { echo "no $project: run bench/linux_copy.sh 1 first" >&2; exit 2; }
baseline=${TARNWICK_BASELINE_WINDOW:-}
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "TARNWICK_BASELINE_WINDOW is no program: $baseline" >&2; exit 2; }

note() { echo "linux_window_vs_cli: $*" >&2; }
die() { echo "linux_window_vs_cli: $*" >&2; exit 1; }
source bench/table.sh

work=$(mktemp -d)
outputs=$(mktemp -d "$cache/out-window-vs-cli.XXXXXX")
trap 'rm -rf "$work" "$outputs"' EXIT

cli_copy() {
    local phase=$1 start status=0
    sync
    start=$(now)
    "$cli" copy "$project" "$outputs/cli" --check linux.veb > /dev/null 2> "$work/cli.err" || status=$?
    elapsed "$start" >> "$work/cli.$phase.times"
    [ "$status" -le 1 ] || { cat "$work/cli.err" >&2; die "tarnwick-cli failed ($status)"; }
    # "tarnwick-cli: 83742 copied, 0 failed, 0 refused"
    tail -n 1 "$work/cli.err" | sed 's/^tarnwick-cli: //'
}

# Copies twice from the window named $1 into a fresh folder; its figures go under the name $2.
window_copies() {
    local program=$1 name=$2 out="$outputs/$2" copied
    rm -rf "$out"
    mkdir "$out"
    QT_QPA_PLATFORM=offscreen "$program" "$project" "$out" 2 2> "$work/$name.err" > "$work/$name.out" ||
        { cat "$work/$name.err" >&2; die "$name: copy_bench failed"; }
    [ "$(wc -l < "$work/$name.out")" -eq 2 ] ||
        { cat "$work/$name.out" "$work/$name.err" >&2; die "$name: copy_bench printed no two copies"; }
    # It must have copied what the command line did: "Copy done: 83742 copied, ..."
    copied=$(head -n 1 "$work/$name.out" | cut -f4 | sed 's/^Copy done[^:]*: //')
    [ "$copied" = "$cli_fresh" ] || die "$name copied '$copied', tarnwick-cli '$cli_fresh'"
    sed -n 1p "$work/$name.out" | cut -f1 >> "$work/$name.fresh.times"
    sed -n 2p "$work/$name.out" | cut -f1 >> "$work/$name.update.times"
    sed -n 2p "$work/$name.out" | cut -f2 | cut -d' ' -f1 >> "$work/$name.lines"
    sed -n 2p "$work/$name.out" | cut -f3 | cut -d' ' -f1 >> "$work/$name.grown"
    rm -rf "$out"
}

for ((i = 0; i < runs; i++)); do
    note "run $((i + 1)) of $runs"
    rm -rf "$outputs/cli"
    cli_fresh=$(cli_copy fresh)
    cli_copy update > /dev/null

    window_copies "$window" window
    [ -z "$baseline" ] || window_copies "$baseline" baseline
done

medianOf() { median < "$work/$1"; }

echo "| what | measured |"
echo "|---|---|"
row "files copied" "${cli_fresh%% *}"
row "runs, medians of" "$runs"
grown() {
    local lines grown
    lines=$(medianOf "$1.lines")
    grown=$(medianOf "$1.grown")
    awk -v m="$grown" -v n="$lines" 'BEGIN { printf "%.1f MB, %.0f bytes a line", m, m * 1e6 / n }'
}
for phase in fresh update; do
    label=$([ "$phase" = fresh ] && echo "fresh" || echo "update, no change")
    c=$(medianOf "cli.$phase.times")
    w=$(medianOf "window.$phase.times")
    row "$label: tarnwick-cli copy" "$(seconds "$c")"
    row "$label: window copy" "$(seconds "$w")"
    row "$label: ratio window / tarnwick-cli" "$(ratio "$w" "$c")"
    if [ -n "$baseline" ]; then
        b=$(medianOf "baseline.$phase.times")
        row "$label: baseline window copy" "$(seconds "$b")"
        row "$label: ratio baseline window / tarnwick-cli" "$(ratio "$b" "$c")"
    fi
done
row "window: log lines of an update" "$(medianOf window.lines)"
row "window: memory grown by an update" "$(grown window)"
[ -z "$baseline" ] || row "baseline window: memory grown by an update" "$(grown baseline)"
