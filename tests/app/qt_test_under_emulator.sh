#!/bin/sh
# Runs a Qt test program through an emulator such as Wine: EMULATOR PROGRAM [ARGUMENTS].
# Its log is written to a file and shown after, as QtTest's log written to stdout does not
# come through the pipe CTest reads under Wine.
log=$(mktemp)
"$@" -o "$log,txt"
status=$?
cat "$log"
rm -f "$log"
exit "$status"
