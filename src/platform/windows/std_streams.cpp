// Standard output, standard error and redirected standard input on their handles.
#include "platform/windows/std_streams.h"

#include <algorithm>

#include "platform/windows/console_break.h"

bool WriteAllTo(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), piece, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

bool HandleOutputStream::WriteAll(std::string_view bytes, std::string& cause) {
  if (WriteAllTo(GetStdHandle(STD_OUTPUT_HANDLE), bytes)) return true;
  cause = SystemMessage(GetLastError());
  return false;
}

void HandleStandardError::Write(std::string_view bytes) {
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    std::wstring wide = WideFromUtf8(bytes);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  WriteAllTo(handle, bytes);  // nobody is left to tell when this fails
}

BlockRead HandleByteKeys::ReadBlock(char* data, size_t size, bool wait) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!wait && GetFileType(input) == FILE_TYPE_PIPE) {
    DWORD available = 0;
    // A pipe whose writer has gone fails here: the read below then finds the end.
    if (PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) && available == 0) return {BlockRead::kNothing};
  }
  DWORD got = 0;
  BOOL read = FALSE;
  DWORD error = 0;
  {
    WakeableRead wakeable;
    read = ReadFile(input, data, static_cast<DWORD>(size), &got, nullptr);
    if (!read) error = GetLastError();
  }
  // Woken by the control handler for the break: nothing was read.
  if (!read && error == ERROR_OPERATION_ABORTED) return {BlockRead::kNothing};
  // The end of the input (a pipe's writer gone: ERROR_BROKEN_PIPE), or an input that can no longer be read.
  if (!read || got == 0) return {BlockRead::kEnded};
  return {BlockRead::kGot, got};
}
