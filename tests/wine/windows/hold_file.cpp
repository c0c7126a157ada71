// hold_file.exe PATH: another Windows program that holds a file open without sharing it, as an editor or a
// virus scanner may, for the tests of numora.exe under wine. It opens the existing PATH for reading and
// writing with share mode 0, says "held" on standard output once it holds it, and lets it go when its
// standard input ends (or when it is killed). Exit status: 0 after letting go, 2 for a wrong command line,
// 3 when PATH cannot be opened or let go (its error code on standard error), 4 when "held" cannot be written.
#include <windows.h>

#include <cwchar>

namespace {

// Writes all the bytes to the handle; false when a write fails.
bool WriteAll(HANDLE handle, const char* bytes, DWORD count) {
  while (count > 0) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes, count, &written, nullptr) || written == 0) return false;
    bytes += written;
    count -= written;
  }
  return true;
}

// Reads standard input until it ends or fails.
void WaitForTheEndOfInput() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[256];
  DWORD count = 0;
  while (ReadFile(input, buffer, sizeof buffer, &count, nullptr) && count > 0) {
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fwprintf(stderr, L"usage: hold_file.exe PATH\n");
    return 2;
  }
  HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fwprintf(stderr, L"hold_file.exe: %ls cannot be opened: error %lu\n", argv[1], GetLastError());
    return 3;
  }
  static const char kHeld[] = "held\n";
  if (!WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), kHeld, sizeof kHeld - 1)) {
    CloseHandle(file);
    return 4;
  }
  WaitForTheEndOfInput();
  if (!CloseHandle(file)) {
    std::fwprintf(stderr, L"hold_file.exe: %ls cannot be let go: error %lu\n", argv[1], GetLastError());
    return 3;
  }
  return 0;
}
