#!/usr/bin/env bash
# check-man-pages.sh PAGE.gz...: each page renders with no groff warning and has the sections
# help2man makes from --help (a page made from a failed --help would be almost empty).
set -euo pipefail
failed=0
for page in "$@"; do
  warnings=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
  text=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -Tascii -P-c -P-b -P-u 2>/dev/null)
  if [ -n "$warnings" ]; then echo "$page: $warnings" >&2; failed=1; fi
  for section in NAME SYNOPSIS DESCRIPTION "SEE ALSO"; do
    grep -q "^$section" <<<"$text" || { echo "$page: no $section section" >&2; failed=1; }
  done
  grep -q -- "--version" <<<"$text" || { echo "$page: does not list --version" >&2; failed=1; }
done
exit $failed
