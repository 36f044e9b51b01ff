#!/bin/sh
# Runs a Qt test program through an emulator such as Wine: EMULATOR PROGRAM [ARGUMENTS].
# Its log is written to a file and shown after, as QtTest's log written to stdout does not
# come through the pipe CTest reads under Wine; and the platform CTest sets in
# QT_QPA_PLATFORM is given as an argument, as Wine does not hand that variable over.
log=$(mktemp)
"$@" ${QT_QPA_PLATFORM:+-platform "$QT_QPA_PLATFORM"} -o "$log,txt"
status=$?
cat "$log"
rm -f "$log"
exit "$status"
