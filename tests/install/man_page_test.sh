#!/usr/bin/env bash
# The manual pages format without a warning, and tarnwick-cli's names every command,
# option and placeholder that `tarnwick-cli --help` prints.
# Usage: man_page_test.sh TARNWICK_CLI CLI_PAGE [OTHER_PAGE]...
set -euo pipefail
cli=$1
page=$2
shift

failed=0
for each in "$@"; do
  warnings=$(groff -man -ww -z "$each" 2>&1)
  [ -z "$warnings" ] || { echo "FAIL: $each: $warnings" >&2; failed=1; }
done

help=$("$cli" --help)
# The page's text with roff's escaped minus signs and backslashes as typed.
text=$(sed -e 's/\\-/-/g' -e 's/\\e/\\/g' "$page")
words=$( { grep -oE -- '--[a-z][a-z-]*' <<< "$help"; grep -owE '[A-Z]{2,}' <<< "$help"
           grep -oE '^ *tarnwick-cli [a-z]+' <<< "${help#Usage: }" | awk '{print $2}'; } | sort -u)
[ -n "$words" ] || { echo "FAIL: nothing found in --help" >&2; exit 1; }
for word in $words; do
  grep -qwF -- "$word" <<< "$text" || { echo "FAIL: $page does not mention $word" >&2; failed=1; }
done
exit "$failed"
