# The web build: Debian's emscripten (the emscripten package) as the compiler, its frozen cache offline.
# Use: cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake (scripts/web.sh does), with
# NODE_PATH=/usr/share/nodejs in the environment where node is not Debian's own.
set(NUMORA_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "Where emscripten is installed")
set(EMSCRIPTEN_ROOT_PATH ${NUMORA_EMSCRIPTEN_ROOT})
include(${NUMORA_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
