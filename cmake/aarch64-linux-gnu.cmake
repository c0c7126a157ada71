# Cross-compiling NUMORA for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu:
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
#     -DNUMORA_STATIC=ON
# gives build-aarch64/static/numora, linked statically: one file for any aarch64 Linux (Raspberry Pi OS
# 64-bit, ARM servers, a Chromebook's Linux), whatever its C library. The build machine runs it under
# qemu-aarch64-static (Debian's qemu-user-static); its tests are those of the build machine's build, given
# this build directory as NUMORA_AARCH64_BUILD.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(NUMORA_CROSS_PREFIX aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${NUMORA_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${NUMORA_CROSS_PREFIX}-g++)
# The Debian package of this build is for arm64, whatever the build machine's own architecture.
set(NUMORA_DEBIAN_ARCHITECTURE arm64)

# Libraries and headers come from the cross tree only; programs (the build's tools) from the machine.
set(CMAKE_FIND_ROOT_PATH /usr/${NUMORA_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
