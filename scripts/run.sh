#!/usr/bin/env bash
# Builds the program at build/numora and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing g++ cmake make
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNUMORA_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
exec build/numora
