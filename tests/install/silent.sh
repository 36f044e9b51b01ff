#!/usr/bin/env bash
# Runs a checker that says nothing about a good file, and fails when it fails or when it
# says anything: a warning printed with exit status 0 is still a finding.
set -uo pipefail
output=$("$@" 2>&1)
status=$?
[ -n "$output" ] && printf '%s\n' "$output"
[ "$status" -eq 0 ] && [ -z "$output" ]
