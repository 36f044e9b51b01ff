#!/usr/bin/env bash
# End-to-end figures, as medians over several runs, with comparisons taken side by side
# in the same run, on the build in BUILD_DIR (build/ by default: cmake --preset default &&
# cmake --build --preset default builds all it needs there).
# Usage: bench/run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${BUILD_DIR:-build}
cli="$build/cli/tarnwick-cli"
[ -x "$cli" ] || { echo "build first: cmake --preset default && cmake --build --preset default" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source bench/table.sh
# Rows from a Google Benchmark JSON report on stdin. Arguments come in fours: the
# benchmark's name, the row's label, the field shown with what it is divided by
# ("items_per_second/1e6"; a time field names the unit to show it in, "real_time/ms"),
# and a printf-style format for the result. A benchmark missing from the report has no row.
json_rows() {
    python3 -c '
import json, sys
seconds = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
report = {b["name"]: b for b in json.load(sys.stdin)["benchmarks"]}
args = sys.argv[1:]
for name, label, field, form in zip(args[0::4], args[1::4], args[2::4], args[3::4]):
    b = report.get(name)
    if b is None:
        continue
    key, _, per = field.partition("/")
    scale = seconds[per] / seconds[b["time_unit"]] if per in seconds else float(per or 1)
    print("| %-44s | %-28s |" % (label, form % (b[key] / scale)))
' "$@"
}

# 3,000 components of 60 files, each holding 4 of 16 shared module parts of 35 files.
"$build/bench/generate_project" "$work/big" --components 3000 --files 60 --modules 16 \
    --module-files 35 --shared-parts 4 2>/dev/null
project="$work/big/Board.veb"
nodes=$("$cli" tree "$project" 2>/dev/null | wc -l)

for ((i = 0; i < runs; i++)); do
    start=$(now)
    "$cli" tree "$project" > /dev/null 2>&1
    elapsed "$start" >> "$work/tree.times"
    /usr/bin/time -f '%M' -o "$work/rss" "$cli" tree "$project" > /dev/null 2>&1
    cat "$work/rss" >> "$work/tree.rss"
    # The same with the whole heap on huge pages, to show what first-touch page faults cost.
    start=$(now)
    GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "$cli" tree "$project" > /dev/null 2>&1
    elapsed "$start" >> "$work/tree-huge.times"
done
tree_s=$(median < "$work/tree.times")
tree_huge_s=$(median < "$work/tree-huge.times")
rss_kb=$(median < "$work/tree.rss")

# A selection of every node kept and replayed: the list has a line per node.
"$cli" tree "$project" --checked --check Board.veb > "$work/all.txt" 2>/dev/null
for ((i = 0; i < runs; i++)); do
    start=$(now)
    "$cli" tree "$project" --checked --check Board.veb > /dev/null 2>&1
    elapsed "$start" >> "$work/checked.times"
    start=$(now)
    "$cli" tree "$project" --checks-from "$work/all.txt" > /dev/null 2>&1
    elapsed "$start" >> "$work/replay.times"
done
checked_s=$(median < "$work/checked.times")
replay_s=$(median < "$work/replay.times")

# A 67 MB project whose first entry is missing: what it costs to find out, against
# splitting the same file into words.
awk 'BEGIN { printf "[PROJECT]\r\n[FILES]\r\n"; for (i = 0; i < 2700000; i++) printf "\"Comp%07d.cif\" = \"1\"\r\n", i }' \
    > "$work/huge.veb"
huge_bytes=$(stat -c %s "$work/huge.veb")
for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f '%e %M' -o "$work/huge.one" "$cli" tree "$work/huge.veb" > /dev/null 2>&1 || true
    awk '{print $1}' "$work/huge.one" >> "$work/huge.times"
    awk '{print $2}' "$work/huge.one" >> "$work/huge.rss"
    /usr/bin/time -f '%e' -o "$work/wc.one" wc -w "$work/huge.veb" > /dev/null
    cat "$work/wc.one" >> "$work/wc.times"
done
huge_s=$(median < "$work/huge.times")
huge_kb=$(median < "$work/huge.rss")
wc_s=$(median < "$work/wc.times")

bench/copy_vs_cp.sh "$build" "$runs" > "$work/copy.txt"
window_copy=""
[ -x "$build/bench/gui/copy_bench" ] && window_copy=$(bench/gui/window_vs_cli.sh "$build" "$runs")

echo "| what | measured |"
echo "|---|---|"
row "tree: nodes" "$nodes"
row "tree: open, build and print (median)" "$(printf '%.3f s' "$tree_s")"
row "tree: nodes per second" "$(awk -v n="$nodes" -v t="$tree_s" 'BEGIN { printf "%.2f million", n / t / 1e6 }')"
row "tree: same, heap on huge pages (glibc tunable)" "$(awk -v n="$nodes" -v t="$tree_huge_s" 'BEGIN { printf "%.3f s, %.2f million/s", t, n / t / 1e6 }')"
row "tree: peak memory" "$(awk -v k="$rss_kb" 'BEGIN { printf "%.1f MB", k / 1024 }')"
row "tree: peak memory per node" "$(awk -v k="$rss_kb" -v n="$nodes" 'BEGIN { printf "%.0f bytes", k * 1024 / n }')"
row "selection: tree --checked, every node" "$(printf '%.3f s, %d lines' "$checked_s" "$(wc -l < "$work/all.txt")")"
row "selection: --checks-from that list" "$(printf '%.3f s' "$replay_s")"
row "selection: replay / open" "$(awk -v a="$replay_s" -v b="$tree_s" 'BEGIN { printf "%.2f", a / b }')"
row "huge project (67 MB), first entry missing" "$(printf '%.2f s, %.0f MB' "$huge_s" "$(awk -v k="$huge_kb" 'BEGIN { print k / 1024 }')")"
row "huge project: memory / file size" "$(awk -v k="$huge_kb" -v b="$huge_bytes" 'BEGIN { printf "%.1f", k * 1024 / b }')"
row "huge project: time / wc -w" "$(awk -v a="$huge_s" -v b="$wc_s" 'BEGIN { printf "%.1f", a / b }')"
row "copy: files" "$(awk '/files copied/ {print $3}' "$work/copy.txt")"
row "copy: tarnwick-cli copy (median)" "$(awk '/tarnwick-cli copy/ {print $3, $4}' "$work/copy.txt")"
row "copy: cp --parents, same files (median)" "$(awk '/cp --parents/ {print $3, $4}' "$work/copy.txt")"
row "copy: ratio tarnwick / cp" "$(awk '/ratio/ {print $2}' "$work/copy.txt")"
if [ -n "$window_copy" ]; then
    row "copy from the window, same files (median)" "$(awk '/window copy/ {print $3, $4}' <<< "$window_copy")"
    row "copy: ratio window / tarnwick-cli" "$(awk '/ratio/ {print $2}' <<< "$window_copy")"
fi

if [ -x "$build/bench/gui/gui_bench" ]; then
    QT_QPA_PLATFORM=offscreen "$build/bench/gui/gui_bench" "$project" 2>/dev/null |
        while IFS=$'\t' read -r what value; do row "$what" "$value"; done
fi

"$build/bench/core_bench" --benchmark_filter='^(BM_Tokens|BM_LoadProject|BM_BuildTree|BM_ClickProjectNode)' \
    --benchmark_format=json 2>/dev/null |
    json_rows BM_Tokens "tokens (MB/s)" bytes_per_second/1e6 '%.0f' \
        BM_LoadProject/3000 "read and link (components/s)" items_per_second '%.0f' \
        BM_BuildTree/3000 "tree construction (nodes/s)" items_per_second/1e6 '%.2f million' \
        BM_ClickProjectNode "click on the project node, ~1M nodes (ms)" real_time/ms '%.1f'

if [ -x "$build/bench/gui/model_bench" ]; then
    QT_QPA_PLATFORM=offscreen "$build/bench/gui/model_bench" --benchmark_format=json 2>/dev/null |
        json_rows BM_ModelClickProjectNode "click plus the model's signals, ~1M nodes (ms)" real_time/ms '%.1f' \
            BM_ModelScreenfulAfterClick/iterations:200 "model: a screenful of 40 rows after it (us)" real_time/us '%.0f'
fi
