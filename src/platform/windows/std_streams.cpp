// Standard output, standard error and redirected standard input on their handles.
#include "platform/windows/std_streams.h"

#include <algorithm>

#include "platform/windows/console_break.h"

namespace {
constexpr DWORD kInputBlock = 4096;
}  // namespace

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

bool HandleByteKeys::Fill(bool wait) {
  if (ended_) return false;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!wait && GetFileType(input) == FILE_TYPE_PIPE) {
    DWORD available = 0;
    // A pipe whose writer has gone fails here: the read below then finds the end.
    if (PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) && available == 0) return false;
  }
  buffer_.resize(kInputBlock);
  position_ = 0;
  DWORD got = 0;
  BOOL read = FALSE;
  DWORD error = 0;
  {
    WakeableRead wakeable;
    read = ReadFile(input, buffer_.data(), kInputBlock, &got, nullptr);
    if (!read) error = GetLastError();
  }
  if (!read && error == ERROR_OPERATION_ABORTED) {
    buffer_.clear();  // woken by the control handler for the break: nothing was read
    return false;
  }
  if (!read || got == 0) {
    // The end of the input (a pipe's writer gone: ERROR_BROKEN_PIPE), or an input that can no longer be
    // read, ends the answers.
    ended_ = true;
    buffer_.clear();
    return false;
  }
  buffer_.resize(got);
  return true;
}

bool HandleByteKeys::KeyWaiting() {
  if (position_ < buffer_.size()) return true;
  return Fill(false) || ended_;
}

Key HandleByteKeys::ReadKey() {
  if (position_ >= buffer_.size() && !Fill(true)) {
    // A read the control handler woke for the break, or the end of the input.
    return Key{ended_ ? KeyName::kEndOfInput : KeyName::kEndAsked, 0};
  }
  return CharacterKey(static_cast<uint8_t>(buffer_[position_++]));
}
