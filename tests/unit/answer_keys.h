// The PC's keys by name, and typed text as keys, for the tables of the answer editor and line input tests.
#pragma once

#include <string_view>
#include <vector>

#include "platform/console_io.h"

namespace answer_keys {

// Keys by their PC names, for the tables.
constexpr Key kEnter = CharacterKey(13);
constexpr Key kBackspace = CharacterKey(8);
constexpr Key kEsc = CharacterKey(27);
constexpr Key kTab = CharacterKey(9);
constexpr Key kLeft{KeyName::kLeft, 0};
constexpr Key kRight{KeyName::kRight, 0};
constexpr Key kHome{KeyName::kHome, 0};
constexpr Key kEnd{KeyName::kEnd, 0};
constexpr Key kIns{KeyName::kInsert, 0};
constexpr Key kDel{KeyName::kDelete, 0};
constexpr Key kCtrlLeft{KeyName::kCtrlLeft, 0};
constexpr Key kCtrlRight{KeyName::kCtrlRight, 0};
constexpr Key kCtrlEnd{KeyName::kCtrlEnd, 0};

inline std::vector<Key> Typed(std::string_view characters) {
  std::vector<Key> keys;
  for (unsigned char c : characters) keys.push_back(CharacterKey(c));
  return keys;
}

}  // namespace answer_keys
