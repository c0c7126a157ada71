#!/usr/bin/env bash
# Installs what the tests need, builds the program and every test, runs them all, runs them again on a
# build with AddressSanitizer and UndefinedBehaviorSanitizer, then runs each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing g++ cmake make pkg-config libgtest-dev libgmock-dev libvterm-dev faketime libfaketime \
  clang libclang-rt-14-dev cups-daemon cups-client cups-bsd
jobs=$(nproc)

echo "== release build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
(cd build && ctest --output-on-failure -j"$jobs" --timeout 300) | tee -a "$summary"

echo "== sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DNUMORA_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
(cd build-sanitize && ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 \
  ctest --output-on-failure -j"$jobs" --timeout 600) | tee -a "$summary"

echo "== fuzzing (libFuzzer with clang; a short run, see README for a longer one)"
bash scripts/fuzz.sh 20

# Both ctest runs together, as one closing line.
awk '/tests passed, [0-9]+ tests? failed out of/ { failed += $4; total += $NF }
     /\(Skipped\)$/ { skipped += 1 }
     END { printf "tests: %d passed, %d failed, %d skipped\n", total - failed - skipped, failed, skipped }' "$summary"
