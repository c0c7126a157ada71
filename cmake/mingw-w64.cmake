# Cross-compiling numora.exe for 64-bit Windows with mingw-w64 (Debian's g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release
# The posix-threads g++ is the one whose C++ library has std::thread and std::mutex; everything is linked
# statically, so numora.exe needs no DLL beyond Windows' own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NUMORA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NUMORA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NUMORA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${NUMORA_MINGW_PREFIX}-windres)

# Libraries and headers come from the cross tree only; programs (the build's tools) from the machine.
set(CMAKE_FIND_ROOT_PATH /usr/${NUMORA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No link time in the program's header: the same sources give the same numora.exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
