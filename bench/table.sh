# The figures' arithmetic and the rows of the table in docs/developing.md, for the
# bench scripts to source.

now() { date +%s.%N; }
# Seconds since $1, a time from now.
elapsed() { awk -v a="$(now)" -v b="$1" 'BEGIN { print a - b }'; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
seconds() { printf '%.3f s' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row() { printf '| %-44s | %-28s |\n' "$1" "$2"; }
