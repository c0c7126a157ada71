#!/usr/bin/env bash
# Checks that the README's set-up commands work as written: `bash scripts/check_readme.sh PROGRAM [README]`
# (default: the tree's README.md), PROGRAM being the built numora.
#
# It takes the indented command lines of the set-up sections (the lines above the first section, Using it,
# In a browser, On Windows, Download, Install), each without its trailing comment, and
#   - runs, in order and in one scratch directory where build/numora is PROGRAM, every line made only of the
#     program and plain text tools (the redirected example, --help, --version, what reads their output):
#     each must end with status 0;
#   - for every other line (builds, installs, the page's server: too slow or too far-reaching for a check),
#     every script, toolchain file and document of the tree that it names must exist.
# Anywhere in the README, each `release.sh --only MAKER` must name a download that release.sh makes.
# Fails when one of them does not hold, or when no line was run at all.
# `bash scripts/check_readme.sh --lines SECTION [README]` prints the command lines of one section (as
# scripts/check_fresh_root.sh runs those of On Windows).
set -euo pipefail
tree=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: bash scripts/check_readme.sh PROGRAM [README] | --lines SECTION [README]"
[ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }

# The command lines of the sections whose names match the pattern "$1" ("top" for the lines above the first
# section) in the README "$2": indented four or more blanks, the comment after " # " taken off.
command_lines() {
  awk -v sections="$1" '
    /^# / { section = "top"; next }
    /^## / { section = substr($0, 4); next }
    section ~ ("^(" sections ")$") && /^    +[^ ]/ {
      line = $0
      sub(/^ +/, "", line)
      sub(/[ \t]+#[ \t].*$/, "", line)
      print line
    }' "$2"
}

if [ "$1" = --lines ]; then
  [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
  lines=$(command_lines "$2" "${3:-$tree/README.md}")
  [ -n "$lines" ] || { echo "!! the README has no command lines under $2" >&2; exit 1; }
  printf '%s\n' "$lines"
  exit 0
fi

program=$(realpath "$1")
readme=$(realpath "${2:-$tree/README.md}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/run/build"
ln -s "$program" "$scratch/run/build/numora"
lines=$(command_lines 'top|Using it|In a browser|On Windows|Download|Install' "$readme")

# A line is run when each command of its pipelines is one of these.
runnable() {
  local part word
  while IFS= read -r part; do
    word=$(printf '%s\n' "$part" | awk '{ sub(/^[ (]+/, ""); print $1 }')
    case "$word" in
      build/numora | printf | tr | cat | head | tail | grep | cmp | diff) ;;
      *) return 1 ;;
    esac
  done < <(printf '%s\n' "$1" | sed 's/&&/\n/g; s/||/\n/g; s/|/\n/g; s/;/\n/g')
}

failed=0
ran=0
while IFS= read -r line; do
  [ -n "$line" ] || continue
  if runnable "$line"; then
    status=0
    (cd "$scratch/run" && bash -c "$line") </dev/null >"$scratch/output" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
      echo "!! README command failed with exit status $status: $line" >&2
      tail -n 10 "$scratch/output" | sed 's/^/   | /' >&2
      failed=1
    else
      echo "ran: $line"
    fi
    ran=$((ran + 1))
  else
    for name in $(printf '%s\n' "$line" | grep -o -E '(scripts|cmake|doc)/[A-Za-z0-9_.-]+' || true); do
      [ -e "$tree/$name" ] || { echo "!! README command names $name, which the tree does not have: $line" >&2; failed=1; }
    done
  fi
done <<<"$lines"

for maker in $(grep -o -E 'release\.sh --only [a-z0-9_]+' "$readme" | awk '{ print $3 }' | sort -u); do
  grep -q -E "^make_$maker\(\)" "$tree/scripts/release.sh" ||
    { echo "!! README says release.sh --only $maker; release.sh makes no such download" >&2; failed=1; }
done

if [ "$ran" -eq 0 ]; then
  echo "!! no command of the README's set-up sections was run" >&2
  failed=1
fi
[ "$failed" -eq 0 ] || exit 1
echo "$readme: $ran commands ran; the others name only what the tree has"
