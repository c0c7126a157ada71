// Text between the program and Windows: UTF-8 to the system's UTF-16 and back, and the system's own
// words for an error code.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

// The UTF-16 of UTF-8 text (malformed bytes become U+FFFD).
std::wstring WideFromUtf8(std::string_view text);
// The UTF-8 of UTF-16 text.
std::string Utf8FromWide(std::wstring_view text);
// What Windows says about an error code, in the user's language, one line without its final full stop
// ("Access is denied"); "error N" when it has no words for it.
std::string SystemMessage(DWORD error);
