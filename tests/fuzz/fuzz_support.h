// Helpers shared by the fuzz targets: reading a fuzz input as a stream of small values, failing a check
// loudly (so that libFuzzer records the input), and the error number of a raised RunTimeError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "errors/run_time_error.h"

// Reads a fuzz input front to back; once it is used up every value reads as zero.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Empty() const { return position_ >= size_; }
  size_t Remaining() const { return size_ - position_; }
  uint8_t Byte() { return Empty() ? 0 : data_[position_++]; }
  bool Bit() { return (Byte() & 1) != 0; }
  int8_t SignedByte() { return static_cast<int8_t>(Byte()); }
  // The next two bytes as a 16-bit value.
  int16_t Int16() { return static_cast<int16_t>(Byte() | (Byte() << 8)); }
  // The next four bytes as a 32-bit value.
  uint32_t Word() {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word |= static_cast<uint32_t>(Byte()) << (8 * i);
    return word;
  }
  // The next four bytes as a float (every bit pattern, NaN and infinities included).
  float Real() {
    uint32_t word = Word();
    float real;
    std::memcpy(&real, &word, sizeof real);
    return real;
  }
  // Up to count bytes as a string (fewer when the input ends).
  std::string Bytes(size_t count) {
    if (count > Remaining()) count = Remaining();
    std::string bytes(reinterpret_cast<const char*>(data_ + position_), count);
    position_ += count;
    return bytes;
  }
  // Everything not yet read.
  std::string Rest() { return Bytes(Remaining()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// Stops the run with a message when a checked property does not hold: libFuzzer keeps the input.
inline void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", property);
  std::abort();
}

// The error number of a raised error of the error group; any other key is a finding.
inline int ErrorNumberOf(const RunTimeError& error) {
  Require(error.key().group == kErrorGroup, "a raised error is a numbered run-time error");
  return error.key().number;
}
