#!/usr/bin/env bash
# The README check itself: `bash tests/readme/check_readme_test.sh PROGRAM`. Small READMEs, each with one
# fault, must fail the check with the fault named; a sound one must pass, a failing command outside the
# set-up sections being no concern of the check.
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check_readme.sh
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

# Runs the check on the README given on standard input; "$1" is the exit status wanted ("fails" or "passes"),
# "$2" a text its messages must hold, "$3" the case's name.
expect() {
  local wanted=$1 message=$2 name=$3 status=0
  cat >"$scratch/README.md"
  bash "$check" "$program" "$scratch/README.md" >"$scratch/said.txt" 2>&1 || status=$?
  if { [ "$wanted" = passes ] && [ "$status" -ne 0 ]; } || { [ "$wanted" = fails ] && [ "$status" -ne 1 ]; } ||
    ! grep -q -F -- "$message" "$scratch/said.txt"; then
    echo "!! $name: the check should have $wanted saying '$message'; exit status $status, it said:" >&2
    sed 's/^/   | /' "$scratch/said.txt" >&2
    failed=1
  else
    echo "ok: $name"
  fi
}

expect passes "2 commands ran" "a sound README" <<'README'
# NUMORA

    bash scripts/run.sh     # build and run

## Using it

    printf 'N\n0\nN\nY\nY\nY\nN\n' | build/numora > out.txt   # a run without sets
    build/numora --version

## Benchmarks

    build/numora --no-such-option
README

expect fails "failed with exit status 2: build/numora --no-such-option" "a documented command that fails" <<'README'
# NUMORA

## Install

    build/numora --help
    build/numora --no-such-option   # refused
README

expect fails "names scripts/no_such_script.sh" "a script the tree does not have" <<'README'
# NUMORA

    bash scripts/no_such_script.sh
    build/numora --version
README

expect fails "release.sh --only no_such_download" "a download release.sh does not make" <<'README'
# NUMORA

    build/numora --version

## Download

| `numora.zip` | `bash scripts/release.sh --only no_such_download` |
README

expect fails "no command of the README's set-up sections was run" "a README with nothing to run" <<'README'
# NUMORA

    bash scripts/run.sh
README

exit "$failed"
