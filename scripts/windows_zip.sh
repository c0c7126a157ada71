#!/usr/bin/env bash
# Makes the Windows download and checks it: `bash scripts/windows_zip.sh BUILD_WINDOWS DIST [VERSION]`.
#   DIST/numora-<version>-windows-x86_64.zip   numora-<version>-windows-x86_64/{numora.exe,README.md,LICENSE}
# BUILD_WINDOWS is a build directory configured with cmake/mingw-w64.cmake in which numora.exe is built; the
# version is the project's (CMakeLists.txt) unless given. The zip is reproducible: members sorted, dated at
# SOURCE_DATE_EPOCH (the last commit's time when not set), no extra fields; numora.exe is stripped.
# The check: exactly those three files, numora.exe a 64-bit Windows program with its resources (manifest and
# version) that imports only DLLs of Windows itself, README.md and LICENSE as in the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing zip unzip binutils-mingw-w64-x86-64

build=$(realpath "$1")
mkdir -p "$2"
dist=$(realpath "$2")
version=${3:-$(sed -n 's/^project(numora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)}
: "${SOURCE_DATE_EPOCH:=$(git log -1 --format=%ct)}"
name="numora-$version-windows-x86_64"
zip_file="$dist/$name.zip"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name"
x86_64-w64-mingw32-strip --strip-all -o "$stage/$name/numora.exe" "$build/numora.exe"
chmod 0755 "$stage/$name/numora.exe"
install -m 0644 README.md LICENSE "$stage/$name/"
rm -f "$zip_file"
(cd "$stage" && find "$name" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} + &&
  find "$name" -print | LC_ALL=C sort | TZ=UTC zip -q -X -D -9 -@ "$zip_file")

# The check, on what the zip holds.
members=$(unzip -Z1 "$zip_file" | LC_ALL=C sort | tr '\n' ' ')
expected="$name/LICENSE $name/README.md $name/numora.exe "
if [ "$members" != "$expected" ]; then
  echo "!! $zip_file holds: $members; expected: $expected" >&2
  exit 1
fi
check=$(mktemp -d)
trap 'rm -rf "$stage" "$check"' EXIT
unzip -q "$zip_file" -d "$check"
for file in README.md LICENSE; do
  cmp -s "$file" "$check/$name/$file" || { echo "!! $file in $zip_file differs from the tree's" >&2; exit 1; }
done
exe="$check/$name/numora.exe"
x86_64-w64-mingw32-objdump -f "$exe" | grep -q 'file format pei-x86-64' ||
  { echo "!! numora.exe in $zip_file is no 64-bit Windows program" >&2; exit 1; }
x86_64-w64-mingw32-objdump -h "$exe" | grep -q ' \.rsrc ' ||
  { echo "!! numora.exe in $zip_file has no resources (its manifest and version)" >&2; exit 1; }
windows_own='^(KERNEL32|msvcrt|GDI32|USER32|ADVAPI32)\.dll$|^WINSPOOL\.DRV$'
foreign=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | grep -v -E "$windows_own" || true)
if [ -n "$foreign" ]; then
  echo "!! numora.exe in $zip_file needs DLLs that Windows does not bring: $foreign" >&2
  exit 1
fi
echo "== $zip_file: numora.exe (imports only Windows' own DLLs), README.md, LICENSE" >&2
