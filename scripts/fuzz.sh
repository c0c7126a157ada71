#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a bounded time on its seed
# corpus: `bash scripts/fuzz.sh [seconds-per-target]` (default 20). Exits non-zero when a target finds
# a crash, a failed check, a leak or a hang; the input that did it is kept in build-fuzz/artifacts/.
# NUMORA_FUZZ_BUILD_DIR names another build directory.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=${NUMORA_FUZZ_BUILD_DIR:-build-fuzz}
targets=(answer_conversion key_decoder line_reader print_screen)

echo "== fuzz build (clang, AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DNUMORA_FUZZ=ON \
  -DNUMORA_TESTS=OFF -DNUMORA_SANITIZE=OFF -DNUMORA_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_targets

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for target in "${targets[@]}"; do
  # New inputs go to a working corpus in the build tree; the seeds in the repository stay as they are.
  work="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$work" "$artifacts"
  echo "== fuzzing $target for ${seconds}s"
  if ! "$build/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "tests/fuzz/corpus/$target" \
      >"$build/$target.log" 2>&1; then
    tail -n 40 "$build/$target.log"
    echo "!! $target found a fault; its input is in $artifacts/"
    failed+=("$target")
  else
    grep -E '^Done|^stat::number_of_executed_units' "$build/$target.log" || true
  fi
done

if ((${#failed[@]} > 0)); then
  echo "== fuzzing failed: ${failed[*]}"
  exit 1
fi
echo "== fuzzing passed"
