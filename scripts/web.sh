#!/usr/bin/env bash
# The web page: `bash scripts/web.sh` builds NUMORA to WebAssembly with Debian's emscripten and puts the
# page together in build-web/page/ (index.html, the program's numora.js and numora.wasm, numora_wasm.js
# with the same bytes for a page opened from disk, xterm.js and its stylesheet from node_modules at the
# version package-lock.json pins, and the terminal's font). `bash scripts/web.sh serve [PORT]` then serves
# it on 127.0.0.1 (default port 8080). Nothing on the page is fetched from anywhere else.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing emscripten fonts-dejavu-core
command -v node >/dev/null || install_missing nodejs
command -v npm >/dev/null || install_missing npm
# Debian's emscripten takes its JavaScript tools from Debian's node modules, whichever node runs them.
export NODE_PATH=/usr/share/nodejs
font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf

if [ "${1:-}" = serve ]; then
  bash scripts/web.sh  # brings the page up to date with the sources (quick when nothing changed)
  exec node scripts/serve_page.mjs build-web/page "${2:-8080}"
fi

if [ ! -f node_modules/@xterm/xterm/lib/xterm.js ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  echo "Installing the page's npm packages (npm ci) ..." >&2
  npm ci --no-audit --no-fund >/dev/null
fi

cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake -DCMAKE_BUILD_TYPE=Release \
  -DNUMORA_TESTS=OFF -DNUMORA_WERROR=ON -DNUMORA_SANITIZE=OFF -DNUMORA_FUZZ=OFF >/dev/null
cmake --build build-web -j"$(nproc)" --target numora

page=build-web/page
rm -rf "$page"
mkdir -p "$page"
cp src/platform/web/page/*.html src/platform/web/page/*.css src/platform/web/page/*.js "$page"/
cp build-web/numora.js build-web/numora.wasm "$page"/
cp node_modules/@xterm/xterm/lib/xterm.js node_modules/@xterm/xterm/css/xterm.css "$page"/
{ printf 'window.NUMORA_WASM_BASE64 = "'; base64 -w0 build-web/numora.wasm; printf '";\n'; } > "$page"/numora_wasm.js
# The font inside its stylesheet: a page opened from disk may not load a font file beside it.
{ printf '@font-face { font-family: "NUMORA Mono"; src: url(data:font/ttf;base64,'; base64 -w0 "$font"; printf ') format("truetype"); }\n'; } \
  > "$page"/numora_font.css
# The licences of what the page holds: NUMORA's, xterm.js's and the DejaVu fonts' (the font inside numora_font.css).
cp LICENSE "$page"/LICENSE
cp node_modules/@xterm/xterm/LICENSE "$page"/LICENSE-xterm.js.txt
cp /usr/share/doc/fonts-dejavu-core/copyright "$page"/LICENSE-DejaVu-fonts.txt
echo "The page is in $page/ (open $page/index.html, or: bash scripts/web.sh serve)" >&2
