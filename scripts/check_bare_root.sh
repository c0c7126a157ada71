#!/usr/bin/env bash
# Runs the static program where no C or C++ library is installed and compares what it writes with the
# dynamic program's bytes: `bash scripts/check_bare_root.sh STATIC DYNAMIC [DEBIAN_ROOT]`.
#   - in an empty root that holds the program alone;
#   - with DEBIAN_ROOT, also in a Debian minbase root (debootstrap, made there the first time, this machine's
#     release and mirror) from which libstdc++6 has been taken out, where the dynamic program cannot start.
# Needs root (chroot). Exits 77, a skip for ctest, where it cannot chroot.
set -euo pipefail
static=$(realpath "$1")
dynamic=$(realpath "$2")
debian_root=${3:+$(realpath -m "$3")}
if [ "$(id -u)" -ne 0 ] || ! chroot / true 2>/dev/null; then
  echo "not root, or chroot is not allowed here: the static program's bare-root runs are left out" >&2
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

chroot=$(command -v chroot)

# A run on redirected streams that draws no set, so that it does not depend on the clock: the manual refused,
# no sets, every question answered, the end.
script='N\n0\nN\nY\nY\nY\nN\n'
mkdir "$scratch/dynamic"
(cd "$scratch/dynamic" && printf "$script" | env -i TZ=UTC "$dynamic" >"$scratch/expected.txt")

# Runs the static program at "$2" inside the root "$1" (named "$3") and compares its version and its output
# with the dynamic program's.
run_in_root() {
  local root=$1 program=$2 where=$3
  if [ "$(env -i "$chroot" "$root" "$program" --version)" != "$("$dynamic" --version)" ]; then
    echo "!! $where: numora --version differs from the dynamic program's" >&2
    return 1
  fi
  local status=0
  printf "$script" | env -i TZ=UTC "$chroot" "$root" "$program" >"$scratch/actual.txt" 2>"$scratch/errors.txt" ||
    status=$?
  rm -f "$root/lotto.tmp"
  if [ "$status" -ne 0 ] || ! cmp -s "$scratch/expected.txt" "$scratch/actual.txt"; then
    echo "!! $where: exit status $status, and its output against the dynamic program's:" >&2
    cat "$scratch/errors.txt" >&2
    cmp "$scratch/expected.txt" "$scratch/actual.txt" >&2 || true
    return 1
  fi
  echo "$where: the static program runs and writes the dynamic program's bytes"
}

mkdir "$scratch/empty"
cp "$static" "$scratch/empty/numora"
run_in_root "$scratch/empty" /numora "empty root (the program alone, no C library)"

[ -n "$debian_root" ] || exit 0
if [ ! -x "$debian_root/usr/bin/env" ]; then
  . /etc/os-release
  mirror=$({ cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null || true; } |
    sed -n 's/^URIs: *\([^ ]*\).*/\1/p; s/^deb  *\([^ ]*\)  *'"$VERSION_CODENAME"' .*/\1/p' | head -n 1)
  echo "Making a Debian $VERSION_CODENAME minbase root in $debian_root (debootstrap) ..." >&2
  rm -rf "$debian_root"
  mkdir -p "$(dirname "$debian_root")"
  debootstrap --variant=minbase "$VERSION_CODENAME" "$debian_root" "$mirror" >"$scratch/debootstrap.log" 2>&1 ||
    { tail -n 20 "$scratch/debootstrap.log" >&2; exit 1; }
fi
if chroot "$debian_root" dpkg-query -W libstdc++6 >/dev/null 2>&1; then
  chroot "$debian_root" dpkg --purge --force-depends libstdc++6 >/dev/null 2>&1
fi
if [ -n "$(find "$debian_root" -name 'libstdc++.so*' -print -quit)" ]; then
  echo "!! $debian_root still has libstdc++" >&2
  exit 1
fi
cp "$static" "$debian_root/usr/local/bin/numora"
cp "$dynamic" "$debian_root/usr/local/bin/numora-dynamic"
if env -i "$chroot" "$debian_root" /usr/local/bin/numora-dynamic --version >/dev/null 2>&1; then
  echo "!! the dynamic program runs in $debian_root: that root proves nothing" >&2
  exit 1
fi
rm "$debian_root/usr/local/bin/numora-dynamic"
run_in_root "$debian_root" /usr/local/bin/numora "Debian minbase root without libstdc++6 ($debian_root)"
