#!/usr/bin/env bash
# Previews a copy of the real source tree bench/linux_copy.sh describes (Debian's
# linux-source-6.1, its project linux.veb) into a folder an earlier copy filled, from the
# window (preview_bench, offscreen) and with `tarnwick-cli copy --dry-run`, both with the
# top node checked, taking turns, and prints the medians as rows for the table in
# docs/developing.md.
# The window's figure runs from Preview copy… until its dialog is on screen; the command
# line's is the whole run, its open included. Both must count the same outcomes.
#
# Usage: bench/gui/linux_preview_vs_cli.sh [RUNS]   (default 5)
# BUILD_DIR picks the build (default build/). Run bench/linux_copy.sh once before, which
# fetches and describes the tree; this script only reads it. The filled folder lies
# beside the sources, in a folder of its own, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-5}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/gui/linux_preview_vs_cli.sh [RUNS]" >&2; exit 2; }
build=$(cd "${BUILD_DIR:-build}" 2> /dev/null && pwd) || { echo "build first: cmake --preset default && cmake --build --preset default" >&2; exit 2; }
cli="$build/cli/tarnwick-cli"
window="$build/bench/gui/preview_bench"
[ -x "$cli" ] && [ -x "$window" ] || { echo "build first: cmake --build build --target tarnwick-cli preview_bench" >&2; exit 2; }
cache=${TARNWICK_BENCH_CACHE:-$HOME/.cache/tarnwick-bench}
project="$cache/src/linux.veb"
[ -f "$project" ] || { echo "no $project: run bench/linux_copy.sh 1 first" >&2; exit 2; }

note() { echo "linux_preview_vs_cli: $*" >&2; }
die() { echo "linux_preview_vs_cli: $*" >&2; exit 1; }
now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
row() { printf '| %-44s | %-28s |\n' "$1" "$2"; }

work=$(mktemp -d)
filled=$(mktemp -d "$cache/out-preview-vs-cli.XXXXXX")
trap 'rm -rf "$work" "$filled"' EXIT

note "filling $filled with a copy"
status=0
"$cli" copy "$project" "$filled" --check linux.veb > /dev/null 2> "$work/fill.err" || status=$?
[ "$status" -le 1 ] || { cat "$work/fill.err" >&2; die "the filling copy failed ($status)"; }

# The dry run's outcomes counted as the window shows them: "new=0 overwrite=0 same=83742 ...".
counts() {
    awk -F'\t' 'NF == 3 && $1 ~ /^[a-z]+$/ { n[$1]++ }
        END { split("new overwrite same missing refused outside failed", w, " ");
              for (i = 1; i <= 7; i++) printf "%s%s=%d", (i > 1 ? " " : ""), w[i], n[w[i]]; print "" }' "$1"
}

for ((i = 0; i < runs; i++)); do
    note "run $((i + 1)) of $runs"
    sync
    start=$(now)
    status=0
    "$cli" copy "$project" "$filled" --dry-run --check linux.veb > "$work/dry" 2> "$work/dry.err" || status=$?
    awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }' >> "$work/cli.times"
    [ "$status" -le 1 ] || { cat "$work/dry.err" >&2; die "the dry run failed ($status)"; }
    cli_counts=$(counts "$work/dry")

    sync
    LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "$window" "$project" "$filled" 1 > "$work/window.out" 2> "$work/window.err" ||
        { cat "$work/window.err" >&2; die "preview_bench failed"; }
    cut -f1 "$work/window.out" >> "$work/window.times"
    window_counts=$(cut -f2 "$work/window.out")
    [ "$window_counts" = "$cli_counts" ] || die "the window counted '$window_counts', tarnwick-cli '$cli_counts'"
done

medianOf() { median < "$work/$1"; }
seconds() { printf '%.3f s' "$1"; }
c=$(medianOf cli.times)
w=$(medianOf window.times)
echo "| what | measured |"
echo "|---|---|"
row "outcomes (both alike)" "$cli_counts"
row "runs, medians of" "$runs"
row "tarnwick-cli copy --dry-run, into a filled folder" "$(seconds "$c")"
row "window: Preview copy… to its dialog" "$(seconds "$w")"
row "ratio window / tarnwick-cli" "$(awk -v a="$w" -v b="$c" 'BEGIN { printf "%.2f", a / b }')"
