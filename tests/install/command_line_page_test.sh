#!/usr/bin/env bash
# The command line's page in docs/ and `tarnwick-cli --help` name the same options and
# commands: every one the help prints is on the page, and every option the page names is
# one the program has, so neither falls behind the other (the manual page has its own
# test, man_page_test.sh).
# Usage: command_line_page_test.sh TARNWICK_CLI PAGE
set -euo pipefail
cli=$1
page=$2

help=$("$cli" --help)
failed=0
help_words=$( { grep -oE -- '--[a-z][a-z-]*' <<< "$help"
                grep -oE '^ *tarnwick-cli [a-z]+' <<< "${help#Usage: }" | awk '{print $2}'; } | sort -u)
[ -n "$help_words" ] || { echo "FAIL: nothing found in --help" >&2; exit 1; }
for word in $help_words; do
  grep -qwF -- "$word" "$page" || { echo "FAIL: $page does not mention $word" >&2; failed=1; }
done
for option in $(grep -oE -- '--[a-z][a-z-]*' "$page" | sort -u); do
  grep -qxF -- "$option" <<< "$help_words" ||
    { echo "FAIL: $page names $option, which tarnwick-cli --help does not" >&2; failed=1; }
done
exit "$failed"
