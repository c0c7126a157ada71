// The Windows build's end-to-end tests: the scenarios of the Linux build, run on numora.exe under wine
// against the same reference. A machine without wine or without numora.exe skips them, saying why.
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>

#include "wine/wine_prefix.h"

// The exit status that tells ctest the tests were skipped.
constexpr int kSkipped = 77;

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (access(NUMORA_WINDOWS_EXE, R_OK) != 0) {
    std::cout << "Skipped: there is no " << NUMORA_WINDOWS_EXE << " (build it with cmake/mingw-w64.cmake)\n";
    return kSkipped;
  }
  if (wine::WineLoader().empty()) {
    std::cout << "Skipped: wine is not installed (apt-get install wine wine64)\n";
    return kSkipped;
  }
  testing::AddGlobalTestEnvironment(new wine::WinePrefix(NUMORA_WINDOWS_EXE));
  return RUN_ALL_TESTS();
}
