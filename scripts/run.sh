#!/usr/bin/env bash
# Builds the program at build/numora and runs it (its arguments are the program's). The compiler and CMake
# are installed first when they are missing; what it does before the program starts is said on standard
# error, so the program's own output stays as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing g++ cmake make
# A first configure is for the program alone; a build directory set up by scripts/test.sh keeps its options
# (the tests stay on, and the program is the one the tests ran).
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNUMORA_TESTS=OFF >/dev/null
fi
if [ ! -x build/numora ]; then
  echo "Building build/numora (about a minute the first time) ..." >&2
fi
cmake --build build -j"$(nproc)" --target numora >/dev/null
exec build/numora "$@"
