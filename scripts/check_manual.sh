#!/usr/bin/env bash
# Checks the manual page: `bash scripts/check_manual.sh [PAGE]` (default doc/numora.1). groff must render it
# without a warning and mandoc's lint must find no warning (it reads the date in .TH, which must be in ISO
# form). Each checker that is not installed is said; with neither it exits 77 (a skip for ctest).
set -euo pipefail
page=${1:-"$(dirname "$0")/../doc/numora.1"}
checked=()
failed=0
if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || { printf 'groff: %s\n' "$warnings" >&2; failed=1; }
  checked+=(groff)
else
  echo "groff is not installed (apt-get install groff-base): its check is left out" >&2
fi
if command -v mandoc >/dev/null; then
  warnings=$(mandoc -T lint -W warning "$page" 2>&1) || true
  [ -z "$warnings" ] || { printf '%s\n' "$warnings" >&2; failed=1; }
  checked+=(mandoc)
else
  echo "mandoc is not installed (apt-get install mandoc): its check is left out" >&2
fi
if [ ${#checked[@]} -eq 0 ]; then
  echo "neither groff nor mandoc is installed (apt-get install groff-base mandoc)" >&2
  exit 77
fi
[ "$failed" -eq 0 ] || exit 1
echo "$page: no warning from ${checked[*]}"
