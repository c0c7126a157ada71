// UTF-8 and UTF-16 conversions and the system's messages.
#include "platform/windows/windows_text.h"

// Both conversions call the system twice, first with no buffer to learn the length and then to
// fill a string of that size. Empty text returns early because the system calls reject a length of
// zero. SystemMessage builds on the UTF-16 to UTF-8 direction.
std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  int wide_length = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), wide_length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  int narrow_length = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(narrow_length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), narrow_length, nullptr, nullptr);
  return narrow;
}

std::string SystemMessage(DWORD error) {
  wchar_t* words = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::string message = length > 0 ? Utf8FromWide(std::wstring_view(words, length)) : std::string();
  // FormatMessageW allocated this buffer itself, so it is released here, once its text has been
  // copied into message.
  if (words != nullptr) LocalFree(words);
  // One line: the line ends and the full stop Windows puts at the end are dropped.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.')) {
    // "Access is denied.\r\n" loses its last three characters, one per pass.
    message.pop_back();
  }
  // Breaks inside the text survive the trim; an inner "\r\n" becomes two spaces.
  for (char& c : message) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return message.empty() ? "error " + std::to_string(error) : message;
}
