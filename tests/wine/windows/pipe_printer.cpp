// pipe_printer.exe NAME: a printer on a port that takes nothing, for the tests of numora.exe under wine: the
// named pipe \\.\pipe\NAME with buffers of one byte, never read, so that the program's writes to it wait.
// It says "ready" on standard output once the pipe is there and waits until its standard input ends.
// Exit status: 0 at the end, 2 for a wrong command line, 3 when the pipe cannot be made or connected (its
// error code on standard error).
#include <windows.h>

#include <string>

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

int Fail(const char* what) {
  char text[96];
  int length = wsprintfA(text, "%s: error %lu\n", what, GetLastError());
  WriteAll(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(length));
  return 3;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  std::wstring name = std::wstring(L"\\\\.\\pipe\\") + argv[1];
  HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                                 1, 1, 1, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return Fail("CreateNamedPipeW");
  if (!WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), "ready\n", 6)) return 3;
  if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return Fail("ConnectNamedPipe");
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[256];
  DWORD count = 0;
  while (ReadFile(input, buffer, sizeof buffer, &count, nullptr) && count > 0) {
  }
  CloseHandle(pipe);
  return 0;
}
