#!/usr/bin/env bash
# Makes the downloads of this commit in dist/: `bash scripts/release.sh [--check] [--only MAKER]`.
#   numora_<version>_amd64.deb               the Debian package (the program linked against the system's libraries)
#   numora-<version>-linux-x86_64.tar.gz     the static program for any x86-64 Linux, its manual page, README, LICENSE
#   numora_<version>_arm64.deb               the Debian package for 64-bit ARM (the aarch64 static program: no library needed)
#   numora-<version>-linux-aarch64.tar.gz    the static program for any aarch64 Linux, laid out as the x86-64 one
#   numora-<version>-windows-x86_64.zip      numora.exe for 64-bit Windows (static), README, LICENSE
#   numora-<version>-web.zip                 the page (the program as WebAssembly in an xterm.js terminal), README, LICENSE
#   SHA256SUMS                               the checksum of each
# It builds from a fresh clone of the last commit, so it refuses a tree with changes that are not committed.
# Every time in the artifacts is the last commit's (SOURCE_DATE_EPOCH), archive members are sorted, their
# owners and modes fixed, and no build path reaches a binary: the same commit gives the same bytes.
# --check builds everything a second time, in another clone under another path, with another umask and
# zone, and fails unless both SHA256SUMS agree. As root the static program is also run in a bare Debian
# root (debootstrap minbase, libstdc++6 taken out; kept in build-release/ for later runs) and in an empty one.
#
# Another download (the Windows zip, the page) is one more function in the list `makers` below: it is called
# with the absolute paths of dist/ ("$1"), the release build ("$2") and the clone ("$3"), may configure and
# build another directory below "$3" (with a toolchain file), and writes its file into "$1";
# stage_files, pack_tar_gz and pack_zip make reproducible archives, install_missing gets its tools.
# SHA256SUMS covers every file in dist/. --only MAKER makes one download alone, by the function make_MAKER
# (deb, linux_tarball, deb_arm64, linux_aarch64_tarball, windows_zip, web_zip).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

usage="usage: bash scripts/release.sh [--check] [--only MAKER]"
check=0
only=
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=1 ;;
    --only) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; only=$2; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift
done

changes=$(git status --porcelain --untracked-files=normal)
if [ -n "$changes" ]; then
  echo "!! The tree has changes that are not committed; the downloads would not match a commit. Commit or" >&2
  echo "   stash them first:" >&2
  printf '%s\n' "$changes" >&2
  exit 1
fi

install_missing g++ cmake make git dpkg-dev file binutils gzip
[ "$(id -u)" -eq 0 ] && install_missing debootstrap

commit=$(git rev-parse HEAD)
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The files of a directory as a reproducible tree: below the directory "$1", a directory "$2" holding the
# files "$4 ..." (paths), each with the mode "$3" where it is a program (0755) and 0644 otherwise.
stage_files() {
  local root=$1 name=$2 program_mode=$3
  shift 3
  mkdir -p "$root/$name"
  for file in "$@"; do
    local mode=0644
    [ -x "$file" ] && mode=$program_mode
    install -m "$mode" "$file" "$root/$name/$(basename "$file")"
  done
}

# A gzip-compressed tar "$2" (an absolute path) of the directory "$3" below "$1": members sorted, owned by root, dated at
# SOURCE_DATE_EPOCH, no name or time in the gzip header.
pack_tar_gz() {
  (cd "$1" && tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    --mode='u+rwX,go+rX,go-w' -cf - "$3") | gzip -9 -n >"$2"
}

# A zip "$2" (an absolute path) of the directory "$3" below "$1": members sorted, dated at SOURCE_DATE_EPOCH (in UTC, zip
# keeps local times), no extra fields with owners or times.
pack_zip() {
  install_missing zip
  (cd "$1" && find "$3" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} + &&
    find "$3" -print | LC_ALL=C sort | TZ=UTC zip -q -X -D -9 -@ "$2")
}

# The Debian package, from the build linked against the system's libraries.
make_deb() {
  local dist=$1 build=$2
  rm -f "$build"/numora_*.deb
  # cpack gives the package's ar members the modes its umask leaves (dpkg does not read them; the bytes differ).
  (cd "$build" && umask 022 && cpack -G DEB >/dev/null 2>"$build/cpack.log") || { cat "$build/cpack.log" >&2; return 1; }
  cp "$build"/numora_"$version"_amd64.deb "$dist/"
}

# The static program of the build "$2" for any Linux on the CPU "$4", stripped by "$5", with its manual page,
# README and LICENSE.
pack_linux_tarball() {
  local dist=$1 build=$2 source=$3 name="numora-$version-linux-$4" strip_tool=$5
  local stage="$build/stage-linux"
  rm -rf "$stage" && mkdir -p "$stage/bin"
  "$strip_tool" --strip-all -o "$stage/bin/numora" "$build/static/numora"
  stage_files "$stage" "$name" 0755 "$stage/bin/numora" "$source/doc/numora.1" "$source/README.md" "$source/LICENSE"
  pack_tar_gz "$stage" "$dist/$name.tar.gz" "$name"
}

# The static program for any x86-64 Linux.
make_linux_tarball() { pack_linux_tarball "$1" "$2" "$3" x86_64 strip; }

# The aarch64 build of the clone "$1" (cmake/aarch64-linux-gnu.cmake, Debian's g++-aarch64-linux-gnu),
# in "$1/build-aarch64-release", configured and built once for both of its downloads. Its static program is
# also the one that its Debian package installs.
aarch64_build() {
  local source=$1 cross="$1/build-aarch64-release"
  if [ ! -x "$cross/static/numora" ]; then
    install_missing g++-aarch64-linux-gnu
    cmake -S "$source" -B "$cross" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/aarch64-linux-gnu.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DNUMORA_TESTS=OFF -DNUMORA_STATIC=ON -DNUMORA_INSTALL_STATIC=ON -DNUMORA_WERROR=ON \
      >/dev/null
    cmake --build "$cross" -j"$(nproc)" --target numora_static numora_documents >/dev/null
    check_static_program "$cross/static/numora" "$source" "$cross"
  fi
}

# The static program for any aarch64 Linux.
make_linux_aarch64_tarball() {
  aarch64_build "$3"
  pack_linux_tarball "$1" "$3/build-aarch64-release" "$3" aarch64 aarch64-linux-gnu-strip
}

# The Debian package for arm64: the aarch64 static program, which needs no library and so depends on none
# (this machine's dpkg cannot read the library dependencies of an aarch64 program).
make_deb_arm64() {
  local dist=$1 source=$3 cross="$3/build-aarch64-release"
  aarch64_build "$source"
  rm -f "$cross"/numora_*.deb
  (cd "$cross" && umask 022 && cpack -G DEB >/dev/null 2>"$cross/cpack.log") || { cat "$cross/cpack.log" >&2; return 1; }
  local deb="$cross/numora_${version}_arm64.deb" program="$cross/packaged-numora"
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/bin/numora >"$program"
  if [ "$(dpkg-deb -f "$deb" Architecture)" != arm64 ] || [ -n "$(dpkg-deb -f "$deb" Depends)" ] ||
    ! readelf -h "$program" | grep -q 'Machine: *AArch64'; then
    echo "!! $deb is not an arm64 package of the aarch64 program with no dependencies:" >&2
    dpkg-deb -f "$deb" Architecture Depends >&2
    readelf -h "$program" | grep Machine >&2
    return 1
  fi
  check_static_program "$program" "$source" "$cross"
  cp "$deb" "$dist/"
}

# numora.exe for 64-bit Windows (mingw-w64, linked statically) with README and LICENSE, zipped and checked by
# scripts/windows_zip.sh.
make_windows_zip() {
  local dist=$1 source=$3 windows="$3/build-windows-release"
  install_missing g++-mingw-w64-x86-64-posix
  cmake -S "$source" -B "$windows" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DNUMORA_WERROR=ON >/dev/null
  cmake --build "$windows" -j"$(nproc)" --target numora >/dev/null
  bash "$source/scripts/windows_zip.sh" "$windows" "$dist" "$version"
}

# The page, for any browser: build-web/page as scripts/web.sh makes it in the clone (it opens from disk),
# with the README and LICENSE.
make_web_zip() {
  local dist=$1 build=$2 source=$3 name="numora-$version-web"
  (cd "$source" && bash scripts/web.sh >/dev/null 2>"$build/web.log") || { cat "$build/web.log" >&2; return 1; }
  local stage="$build/stage-web"
  rm -rf "$stage"
  stage_files "$stage" "$name" 0644 "$source"/build-web/page/* "$source/README.md" "$source/LICENSE"
  pack_zip "$stage" "$dist/$name.zip" "$name"
}

makers=(make_deb make_linux_tarball make_deb_arm64 make_linux_aarch64_tarball make_windows_zip make_web_zip)
if [ -n "$only" ]; then
  case " ${makers[*]} " in
    *" make_$only "*) makers=("make_$only") ;;
    *) echo "!! --only $only: no such download; one of: ${makers[*]#make_}" >&2; exit 2 ;;
  esac
fi

# The static program has no shared library and no path of the build in it.
check_static_program() {
  local program=$1 source=$2 build=$3
  if readelf -d "$program" | grep -q NEEDED; then
    echo "!! $program needs shared libraries:" >&2
    readelf -d "$program" | grep NEEDED >&2
    return 1
  fi
  if grep -a -q -F -e "$source" -e "$build" "$program"; then
    echo "!! $program holds a path of the build ($source or $build)" >&2
    return 1
  fi
}

# Builds every download of the commit in a fresh clone below "$1" into the directory "$2".
build_release() {
  local base=$1 dist=$2
  local source="$base/numora" build="$base/numora/build-release"
  git clone -q --no-hardlinks "$PWD" "$source"
  git -C "$source" checkout -q --detach "$commit"
  echo "== release build of $commit in $source" >&2
  cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNUMORA_TESTS=OFF -DNUMORA_STATIC=ON -DNUMORA_WERROR=ON \
    -DNUMORA_SANITIZE=OFF -DNUMORA_FUZZ=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target numora numora_static numora_documents >/dev/null
  version=$("$build/numora" --version | sed -n 's/^numora \([0-9.]*\)$/\1/p')
  [ -n "$version" ] || { echo "!! $build/numora --version does not give its version" >&2; return 1; }
  check_static_program "$build/static/numora" "$source" "$build"
  mkdir -p "$dist"
  for maker in "${makers[@]}"; do "$maker" "$dist" "$build" "$source"; done
  local sums
  sums=$(cd "$dist" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort | xargs sha256sum)
  printf '%s\n' "$sums" >"$dist/SHA256SUMS"
}

rm -rf dist
build_release "$work/first" "$work/first/dist"

if [ "$check" -eq 1 ]; then
  # The second build differs in all that must not matter: the path, the time, the umask and the zone.
  sleep 2
  (
    umask 077
    export TZ=Pacific/Kiritimati
    build_release "$work/second/path/of/another/length" "$work/second/dist"
  )
  if ! cmp -s "$work/first/dist/SHA256SUMS" "$work/second/dist/SHA256SUMS"; then
    echo "!! Two builds of $commit differ:" >&2
    diff "$work/first/dist/SHA256SUMS" "$work/second/dist/SHA256SUMS" >&2 || true
    exit 1
  fi
  echo "== reproducible: a second build in another clone, path, time, umask and zone gives the same SHA256SUMS" >&2
fi

if [ -n "$only" ] && [ "$only" != linux_tarball ]; then
  :  # the static program is not among the downloads made
elif [ "$(id -u)" -eq 0 ]; then
  bash scripts/check_bare_root.sh "$work/first/numora/build-release/static/numora" \
    "$work/first/numora/build-release/numora" build-release/bare-root
else
  echo "(not root: the static program's runs in a bare root are left out; run this as root for them)" >&2
fi

mkdir -p dist
cp "$work/first/dist/"* dist/
echo "== dist/ for $commit (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH):" >&2
cat dist/SHA256SUMS
