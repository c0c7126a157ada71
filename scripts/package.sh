#!/usr/bin/env bash
# Makes the Debian package from a configured release build and checks it: `bash scripts/package.sh [BUILD]`
# (default build/). Installs into a scratch directory with --prefix and with DESTDIR, builds
# numora_<version>_<arch>.deb in the build directory with cpack, compares its file list and control fields
# with what they must be, and runs lintian (an error fails). Needs dpkg-dev, file and lintian. As root it also
# shows that cpack refuses to make the package, and says why, where dpkg-shlibdeps cannot be run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
version=$("$build/numora" --version | sed -n 's/^numora \([0-9.]*\)$/\1/p')
[ -n "$version" ] || { echo "!! $build/numora --version does not give its version" >&2; exit 1; }

# The files every installation has, below the prefix.
expected_files="bin/numora
share/doc/numora/README.md.gz
share/doc/numora/changelog.gz
share/doc/numora/copyright
share/man/man1/numora.1.gz"

# Prints the regular files under a directory, relative to it, sorted.
files_under() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
if [ "$(files_under "$scratch/prefix")" != "$expected_files" ]; then
  echo "!! cmake --install --prefix installs:" >&2
  files_under "$scratch/prefix" >&2
  exit 1
fi
DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr/local >/dev/null
if [ "$(files_under "$scratch/root/usr/local")" != "$expected_files" ]; then
  echo "!! DESTDIR=... cmake --install --prefix /usr/local installs:" >&2
  (cd "$scratch/root" && find . -type f) >&2
  exit 1
fi

# Without dpkg-shlibdeps cpack must fail and name it, not make a package with no Depends: the tool is hidden
# in a private mount namespace (root only, and where one can be made: not in a chroot or a container that
# forbids it), so that nothing changes for the rest of the machine.
unshare_refused=
if [ "$(id -u)" -eq 0 ] && ! unshare_said=$(unshare -m true 2>&1); then
  unshare_refused=${unshare_said:-it fails}
fi
if [ "$(id -u)" -eq 0 ] && [ -z "$unshare_refused" ]; then
  : >"$scratch/not-a-program"
  refused=0
  (cd "$build" && unshare -m sh -c 'mount --bind "$1" "$(command -v dpkg-shlibdeps)" && cpack -G DEB' sh \
    "$scratch/not-a-program" >"$scratch/refused.txt" 2>&1) || refused=1
  if [ "$refused" -ne 1 ] || ! grep -q 'apt-get install dpkg-dev' "$scratch/refused.txt"; then
    echo "!! cpack -G DEB without dpkg-shlibdeps did not fail with the reason:" >&2
    cat "$scratch/refused.txt" >&2
    exit 1
  fi
  echo "cpack -G DEB without dpkg-shlibdeps: refused, with the packages to install"
elif [ "$(id -u)" -ne 0 ]; then
  echo "(not root: the check that cpack refuses without dpkg-shlibdeps is left out)"
else
  echo "(no private mount namespace here, unshare -m says: $unshare_refused; the check that cpack refuses"
  echo " without dpkg-shlibdeps is left out)"
fi
# Made with a strict umask: the package's modes must not depend on it.
rm -f "$build"/numora_*.deb
(cd "$build" && umask 077 && cpack -G DEB >/dev/null)
deb=$(ls "$build"/numora_"$version"_*.deb)
modes=$(dpkg-deb -c "$deb" | awk '{ print $1 }' | LC_ALL=C sort -u | tr '\n' ' ')
if [ "$modes" != "-rw-r--r-- -rwxr-xr-x drwxr-xr-x " ]; then
  echo "!! $deb made with umask 077 has the modes $modes" >&2
  dpkg-deb -c "$deb" >&2
  exit 1
fi
listed=$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { sub(/^\.\/usr\//, "", $6); print $6 }' | LC_ALL=C sort)
if [ "$listed" != "$expected_files" ]; then
  echo "!! $deb holds:" >&2
  dpkg-deb -c "$deb" >&2
  exit 1
fi
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in
  *libc6*"libstdc++6"* | *"libstdc++6"*libc6*) ;;
  *) echo "!! $deb depends on '$depends', not on the program's libraries" >&2; exit 1 ;;
esac
if [ "$(dpkg-deb -f "$deb" Version)" != "$version" ]; then
  echo "!! $deb has version $(dpkg-deb -f "$deb" Version), the program $version" >&2
  exit 1
fi
# lintian leaves cache files of its own in the temporary directory: they go with the scratch directory.
TMPDIR="$scratch" lintian --fail-on error --tag-display-limit 0 "$deb"
echo "$deb: $(dpkg-deb -f "$deb" Package) $version, depends on $depends; lintian finds no error"
