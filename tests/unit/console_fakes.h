// Fakes of the console's edges for unit tests: standard output into a string, a display that counts its
// updates, keys from a list, and a clock that stands at a set time.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_io.h"
#include "numbers/clock.h"

class FakeStandardOutput : public StandardOutput {
 public:
  void Write(std::string_view bytes) override { written += bytes; }
  void Flush() override { ++flushes; }
  std::string written;
  int flushes = 0;
};

class FakeDisplay : public Display {
 public:
  void Show(const ScreenImage&) override { ++shows; }
  void Bell() override { ++bells; }
  int shows = 0;
  int bells = 0;
};

// Keys given in advance; each key is waiting until it is read. After the last key comes kEndOfInput.
class FakeKeySource : public KeySource {
 public:
  FakeKeySource() = default;
  explicit FakeKeySource(std::vector<Key> keys) : keys_(keys.begin(), keys.end()) {}
  void Type(std::string_view characters) {
    for (unsigned char c : characters) keys_.push_back(CharacterKey(c));
  }
  void Press(Key key) { keys_.push_back(key); }
  bool KeyWaiting() override { return !keys_.empty(); }
  Key ReadKey() override {
    if (keys_.empty()) return Key{KeyName::kEndOfInput, 0};
    Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void DiscardTypeAhead() override {
    keys_.clear();
    ++discards;
  }
  int discards = 0;

 private:
  std::deque<Key> keys_;
};

class FakeClock : public Clock {
 public:
  LocalTime Now() override { return now; }
  LocalTime now{12, 0, 0, 0};
};
