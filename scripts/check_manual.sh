#!/usr/bin/env bash
# Checks that the manual page renders without a warning: `bash scripts/check_manual.sh [PAGE]` (default
# doc/numora.1). Exits 77 (a skip for ctest) when neither groff nor mandoc is installed.
set -euo pipefail
page=${1:-"$(dirname "$0")/../doc/numora.1"}
if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z "$page" 2>&1)
elif command -v mandoc >/dev/null; then
  warnings=$(mandoc -T lint -W warning "$page" 2>&1)
else
  echo "neither groff nor mandoc is installed (apt-get install groff-base)" >&2
  exit 77
fi
if [ -n "$warnings" ]; then
  printf '%s\n' "$warnings" >&2
  exit 1
fi
echo "$page renders without warnings"
