#!/usr/bin/env bash
# The web page: `bash scripts/web.sh` builds NUMORA to WebAssembly with Debian's emscripten and puts the
# page together in build-web/page/ (index.html and the page's own scripts and stylesheets, the program's
# numora.js and numora.wasm, numora_wasm.js with the same bytes for a page opened from disk, xterm.js and
# its stylesheet from node_modules at the version package-lock.json pins, the terminal's font cut to code
# page 437's glyphs, the web app manifest with its icons and the service worker), every text file also
# compressed beside it (.gz, .br) for servers that send those. `bash scripts/web.sh serve [PORT]` then
# serves it on 127.0.0.1 (default port 8080). Nothing on the page is fetched from anywhere else.
#
# The page is put together in a new folder, which then takes the place of the last one in one rename
# (build-web/page is a link to it), so that a server of build-web/page never sends a half-made page;
# the folder before stays until the next build, for what a server may still be sending from it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing emscripten fonts-dejavu-core python3-fonttools python3-brotli brotli zopfli
command -v node >/dev/null || install_missing nodejs
command -v npm >/dev/null || install_missing npm
# Debian's emscripten takes its JavaScript tools from Debian's node modules, whichever node runs them.
export NODE_PATH=/usr/share/nodejs
font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
python=/usr/bin/python3  # Debian's, with its fonttools

if [ "${1:-}" = serve ]; then
  port=${2:-8080}
  node scripts/serve_page.mjs --free "$port"  # a port in use is said before the build
  bash scripts/web.sh  # brings the page up to date with the sources (quick when nothing changed)
  exec node scripts/serve_page.mjs build-web/page "$port"
fi

if [ ! -f node_modules/@xterm/xterm/lib/xterm.js ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  echo "Installing the page's npm packages (npm ci) ..." >&2
  npm ci --no-audit --no-fund >/dev/null
fi

cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake -DCMAKE_BUILD_TYPE=Release \
  -DNUMORA_TESTS=OFF -DNUMORA_WERROR=ON -DNUMORA_SANITIZE=OFF -DNUMORA_FUZZ=OFF >/dev/null
cmake --build build-web -j"$(nproc)" --target numora

# The font: DejaVu Sans Mono with the glyphs of code page 437 alone (the characters the program shows),
# its metrics whole, so that the box lines join; made again when the glyph table changes.
subset=build-web/numora_mono.woff2
if [ ! -f "$subset" ] || [ src/platform/shared/vt/cp437.cpp -nt "$subset" ] || [ scripts/cp437_unicodes.py -nt "$subset" ]; then
  "$python" -m fontTools.subset "$font" --unicodes="$("$python" scripts/cp437_unicodes.py src/platform/shared/vt/cp437.cpp)" \
    --layout-features= --hinting --flavor=woff2 --output-file="$subset.new" 2>/dev/null
  mv "$subset.new" "$subset"
fi

mkdir -p build-web/pages
next=$(mktemp -d build-web/pages/page-XXXXXX)
chmod 755 "$next"
cp src/platform/web/page/* "$next"/
cp build-web/numora.js build-web/numora.wasm "$subset" "$next"/
cp node_modules/@xterm/xterm/lib/xterm.js node_modules/@xterm/xterm/css/xterm.css "$next"/
{ printf 'window.NUMORA_WASM_BASE64 = "'; base64 -w0 build-web/numora.wasm; printf '";\n'; } > "$next"/numora_wasm.js
printf '@font-face { font-family: "NUMORA Mono"; src: url(numora_mono.woff2) format("woff2"); }\n' > "$next"/numora_font.css
# The same font inside a stylesheet, for a page opened from disk, which may not load a font file beside it.
{ printf '@font-face { font-family: "NUMORA Mono"; src: url(data:font/woff2;base64,'; base64 -w0 "$subset"
  printf ') format("woff2"); }\n'; } > "$next"/numora_font_disk.css
"$python" scripts/page_icons.py "$next"
# The service worker keeps the files a served page loads (not those for a page from disk), named by their
# contents, so that a new build replaces the kept ones.
(cd "$next" && ls | grep -v -e '^numora_wasm\.js$' -e '^numora_font_disk\.css$' -e '^numora_sw\.js$') > "$next"/.files
version=$(cd "$next" && sha256sum $(cat .files) | sha256sum | cut -c1-16)
sed -e "s/@VERSION@/$version/" -e "s/@FILES@/$(sed 's/.*/"&"/' "$next"/.files | paste -sd, -)/" \
  scripts/page_sw.js.in > "$next"/numora_sw.js
rm "$next"/.files
# Compressed once for each content (build-web/packed/ keeps them by digest): zopfli, gzip's format at its
# smallest, and brotli; each kept only where it is smaller. The files for a page from disk are never sent.
mkdir -p build-web/packed
for file in "$next"/*.html "$next"/*.js "$next"/*.css "$next"/*.wasm "$next"/*.webmanifest "$next"/*.svg; do
  case "$file" in ""|*/numora_wasm.js|*/numora_font_disk.css) continue ;; esac
  [ -e "$file" ] || continue
  digest=$(sha256sum "$file" | cut -c1-32)
  kept=build-web/packed/$digest
  [ -f "$kept.gz" ] || { zopfli --i15 -c "$file" > "$kept.gz.new" && mv "$kept.gz.new" "$kept.gz"; }
  [ -f "$kept.br" ] || { brotli -q 11 -c "$file" > "$kept.br.new" && mv "$kept.br.new" "$kept.br"; }
  for suffix in gz br; do
    if [ "$(stat -c %s "$kept.$suffix")" -lt "$(stat -c %s "$file")" ]; then cp "$kept.$suffix" "$file.$suffix"; fi
  done
done
# The licences of what the page holds: NUMORA's, xterm.js's and the DejaVu fonts' (the font in
# numora_mono.woff2 and numora_font_disk.css).
cp LICENSE "$next"/LICENSE
cp node_modules/@xterm/xterm/LICENSE "$next"/LICENSE-xterm.js.txt
cp /usr/share/doc/fonts-dejavu-core/copyright "$next"/LICENSE-DejaVu-fonts.txt
chmod 644 "$next"/*

# In: the link to the new folder takes the place of the old link (or of a folder of an earlier build).
page=build-web/page
if [ -d "$page" ] && [ ! -L "$page" ]; then mv "$page" "build-web/pages/page-before-links"; fi
ln -s "pages/$(basename "$next")" "$page.new"
mv -T "$page.new" "$page"
# The folders before the last but one go.
(cd build-web/pages && ls -t | tail -n +3 | xargs -r rm -rf)
echo "The page is in $page/ (open $page/index.html, or: bash scripts/web.sh serve)" >&2
