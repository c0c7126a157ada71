#!/usr/bin/env bash
# Runs the aarch64 static program under qemu-aarch64-static where nothing else is installed and compares what
# it writes with this machine's program: `bash scripts/check_aarch64_root.sh STATIC FROZEN PROGRAM`.
#   STATIC   the aarch64 static program as released: its version and a dialogue that draws no set, so that
#            what it writes does not depend on the clock;
#   FROZEN   the same program with the tests' frozen clock linked in (tests/static/): a dialogue with sets,
#            the tally table and the six, at a frozen time with hundredths;
#   PROGRAM  this machine's program, the expected bytes: the same dialogues, the second one under libfaketime
#            at the same time.
# Each aarch64 program runs alone in an empty directory that qemu takes as the program's root (-L), with no
# variable but TZ (and FAKETIME); as root also in a chroot that holds nothing but qemu-aarch64-static and the
# program. Exits 77, a skip for ctest, where qemu-aarch64-static or libfaketime is missing.
set -euo pipefail
static=$(realpath "$1")
frozen=$(realpath "$2")
program=$(realpath "$3")
qemu=$(command -v qemu-aarch64-static || true)
faketime_library=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
if [ -z "$qemu" ] || [ ! -r "$faketime_library" ]; then
  echo "qemu-aarch64-static (qemu-user-static) or libfaketime is not installed: the aarch64 runs are left out" >&2
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

frozen_time="2026-01-01 18:12:16.065"  # past 65536 seconds, where the time of day's real steps by 1/128
no_sets='N\n0\nN\nY\nY\nY\nN\n'        # the manual refused, no sets, every question answered, the end
with_sets='N\n3\nN\nY\nY\nY\nx\n2\nN\nY\nN\nY\nN\n'  # three sets shown in full, then a second pick run of two

# The expected bytes, from this machine's program in a directory of its own.
mkdir "$scratch/expected"
(cd "$scratch/expected" && printf "$no_sets" | env -i TZ=UTC "$program" >"$scratch/no_sets.txt")
(cd "$scratch/expected" &&
  printf "$with_sets" | env -i TZ=UTC LD_PRELOAD="$faketime_library" FAKETIME="$frozen_time" \
    FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DISABLE_SHM=1 "$program" >"$scratch/with_sets.txt")
if ! grep -q 'Lotto Quick pick' "$scratch/with_sets.txt"; then
  echo "!! $program drew no set under the frozen clock" >&2
  exit 1
fi

# Compares one run, "$@" after the input "$1", the expected output "$2" and the place "$3", with what it writes.
compare_run() {
  local input=$1 expected=$2 where=$3
  shift 3
  local status=0
  printf "$input" | "$@" >"$scratch/actual.txt" 2>"$scratch/errors.txt" || status=$?
  if [ "$status" -ne 0 ] || ! cmp -s "$expected" "$scratch/actual.txt"; then
    echo "!! $where: exit status $status, and its output against this machine's program's:" >&2
    cat "$scratch/errors.txt" >&2
    diff "$expected" "$scratch/actual.txt" >&2 || true
    return 1
  fi
}

# Runs both aarch64 programs, each placed at /numora of the root "$1" (named "$2") and started as "$3" by the
# command "$4 ...", and then finds nothing else left there than what was put there.
run_both() {
  local root=$1 where=$2 path=$3
  shift 3
  cp "$static" "$root/numora"
  if [ "$(env -i TZ=UTC "$@" "$path" --version)" != "$("$program" --version)" ]; then
    echo "!! $where: numora --version differs from this machine's program's" >&2
    return 1
  fi
  compare_run "$no_sets" "$scratch/no_sets.txt" "$where, the released program" env -i TZ=UTC "$@" "$path"
  cp "$frozen" "$root/numora"
  compare_run "$with_sets" "$scratch/with_sets.txt" "$where, under the frozen clock at $frozen_time" \
    env -i TZ=UTC FAKETIME="$frozen_time" "$@" "$path"
  rm "$root/numora"
  local left
  left=$(ls -A "$root" | grep -v -x -F qemu-aarch64-static || true)
  if [ -n "$left" ]; then
    echo "!! $where: the program left files behind: $left" >&2
    return 1
  fi
  echo "$where: the aarch64 program runs and writes this machine's program's bytes"
}

# qemu's root for the program (-L): the program's paths are looked up there first; it runs in it too.
mkdir "$scratch/root"
(cd "$scratch/root" && run_both "$scratch/root" "empty root under qemu-aarch64-static -L (nothing but the program)" \
  "$scratch/root/numora" "$qemu" -L "$scratch/root")

if [ "$(id -u)" -eq 0 ] && chroot / true 2>/dev/null; then
  mkdir "$scratch/chroot"
  cp "$qemu" "$scratch/chroot/qemu-aarch64-static"
  run_both "$scratch/chroot" "chroot holding only qemu-aarch64-static and the program" /numora \
    "$(command -v chroot)" "$scratch/chroot" /qemu-aarch64-static
else
  echo "(not root, or chroot is not allowed here: the run in a chroot is left out)" >&2
fi
