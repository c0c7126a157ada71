#!/usr/bin/env bash
# Installs what the tests need, builds the page (the program as WebAssembly), the program, its static build,
# numora.exe (mingw-w64), the aarch64 static program and every test, runs them all (the end-to-end tests once
# on each build, numora.exe's under wine, the aarch64 program's under qemu-aarch64-static, the page tests in
# headless Chromium and Firefox once), makes and checks the Debian package and the Windows
# zip, runs the tests again on a build with AddressSanitizer and UndefinedBehaviorSanitizer, then runs each
# fuzz target briefly. Every build treats a compiler warning as an error; a test binary that is missing or
# runs no test fails. Every option is given on each configure, so a build directory that
# scripts/run.sh or an earlier run set up cannot leave a test out.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
packages=(
  g++ cmake make pkg-config                 # the build (g++ brings the static C and C++ libraries too)
  libgtest-dev libgmock-dev libvterm-dev    # unit and end-to-end tests
  faketime libfaketime                      # the frozen clock of the end-to-end tests
  clang libclang-rt-14-dev                  # the fuzz targets
  cups-daemon cups-client cups-bsd          # the private print scheduler of the spooler tests
  cups-filters                              # its text filter, which makes the pages of a text queue
  groff-base                                # the manual page check
  dpkg-dev file lintian                     # the package
  emscripten fonts-dejavu-core              # the page (scripts/web.sh) ...
  python3-fonttools python3-brotli          # ... its font cut to the glyphs it shows
  brotli zopfli                             # ... its files compressed
  chromium poppler-utils                    # the page tests in headless Chromium, its PDFs read back
  firefox-esr                               # ... and in headless Firefox
  g++-mingw-w64-x86-64-posix wine wine64    # the Windows build and its tests under wine
  xvfb                                      # an X display of the tests' own for wine's console window
  googletest                                # GoogleTest's sources, for the Windows unit tests
  zip unzip                                 # the Windows zip
  mandoc                                    # the manual page's lint
  g++-aarch64-linux-gnu qemu-user-static    # the aarch64 build and its tests under qemu-user
  screen                                    # the terminal test inside a real GNU screen
)
# Debian's Node.js and npm, unless a node and an npm are on the PATH already.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
install_missing "${packages[@]}"
jobs=$(nproc)
# What the tests leave in /dev/shm is compared with this at the end.
shm_before=$(mktemp)
trap 'rm -f "$shm_before"' EXIT
ls -A /dev/shm | LC_ALL=C sort >"$shm_before"

echo "== the page (WebAssembly with emscripten, into build-web/page; the page tests of the release build load it)"
bash scripts/web.sh

echo "== Windows build (mingw-w64: build-windows/numora.exe and windows_unit_tests.exe)"
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release -DNUMORA_WERROR=ON \
  -DNUMORA_WINDOWS_UNIT_TESTS=ON >/dev/null
cmake --build build-windows -j"$jobs"

echo "== aarch64 build (static: build-aarch64/static/numora, and its twin with the tests' frozen clock)"
cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
  -DNUMORA_WERROR=ON -DNUMORA_STATIC=ON -DNUMORA_TESTS=ON -DNUMORA_INSTALL_STATIC=OFF >/dev/null
cmake --build build-aarch64 -j"$jobs" --target numora_static numora_static_frozen_clock

echo "== release build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNUMORA_TESTS=ON -DNUMORA_WERROR=ON -DNUMORA_SANITIZE=OFF \
  -DNUMORA_STATIC=ON -DNUMORA_FUZZ=OFF -DNUMORA_WINDOWS_EXE="$PWD/build-windows/numora.exe" \
  -DNUMORA_AARCH64_BUILD="$PWD/build-aarch64" >/dev/null
cmake --build build -j"$jobs"
summary=$(mktemp)
trap 'rm -f "$shm_before" "$summary"' EXIT
# A test that fails is run once more before it fails the run: the tests that race a terminal, a browser or
# wine against the clock can lose once on a loaded machine; one that fails twice is a fault.
(cd build && ctest --output-on-failure --no-tests=error -j"$jobs" --timeout 300 --repeat until-pass:2) | tee -a "$summary"

echo "== package (cmake --install, cpack -G DEB, lintian)"
bash scripts/package.sh build

echo "== Windows download (numora-<version>-windows-x86_64.zip, its contents checked)"
bash scripts/windows_zip.sh build-windows build-windows/dist

echo "== sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DNUMORA_TESTS=ON -DNUMORA_WERROR=ON -DNUMORA_SANITIZE=ON \
  -DNUMORA_STATIC=OFF -DNUMORA_FUZZ=OFF -DNUMORA_WINDOWS_EXE= -DNUMORA_AARCH64_BUILD= >/dev/null
cmake --build build-sanitize -j"$jobs"
# The page tests (label page) drive the browser, whatever the build; they run once, with the release build.
(cd build-sanitize && ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 \
  ctest --output-on-failure --no-tests=error -j"$jobs" --timeout 600 -LE page --repeat until-pass:2) | tee -a "$summary"

echo "== fuzzing (libFuzzer with clang; a short run, see README for a longer one)"
bash scripts/fuzz.sh 20

# Every test leaves /dev/shm as it found it. A new entry whose name ends in the number of a process that is
# still running belongs to that program, another one on this machine, and is left to it.
left_behind=()
while IFS= read -r entry; do
  pid=$(printf '%s\n' "$entry" | sed -n 's/.*_\([0-9][0-9]*\)$/\1/p')
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && continue
  left_behind+=("$entry")
done < <(ls -A /dev/shm | LC_ALL=C sort | LC_ALL=C comm -13 "$shm_before" -)
if [ ${#left_behind[@]} -gt 0 ]; then
  echo "!! The tests left these in /dev/shm: ${left_behind[*]}" >&2
fi

# Both ctest runs together, as one closing line.
awk '/tests passed, [0-9]+ tests? failed out of/ { failed += $4; total += $NF }
     /\(Skipped\)$/ { skipped += 1 }
     END { printf "tests: %d passed, %d failed, %d skipped\n", total - failed - skipped, failed, skipped }' "$summary"
[ ${#left_behind[@]} -eq 0 ]
