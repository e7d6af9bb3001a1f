#!/usr/bin/env bash
# The manual page renders without a single warning, through groff and, where
# man-db is installed, through man. Exits 77 (skipped) without groff.
#   usage: check_manual.sh PAGE
set -euo pipefail
page=$1

if ! command -v groff >/dev/null; then
  echo "groff is not installed: skipped"
  exit 77
fi

# The page is UTF-8 (its Japanese message texts): -K tells groff so.
warnings=$(groff -K utf8 -man -Tutf8 -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "FAIL: groff warns:" >&2
  echo "$warnings" >&2
  exit 1
fi

if command -v man >/dev/null; then
  # In a UTF-8 locale whatever the caller's: the page holds Japanese text.
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "FAIL: man warns:" >&2
    echo "$warnings" >&2
    exit 1
  fi
fi
echo "renders cleanly: $page"
