#!/usr/bin/env bash
# Runs a command that must succeed and print nothing (validators that only warn still print).
set -uo pipefail
output=$("$@" 2>&1)
status=$?
if [ $status -ne 0 ] || [ -n "$output" ]; then
  printf '%s\n' "$output"
  echo "FAILED ($status): $*" >&2
  exit 1
fi
