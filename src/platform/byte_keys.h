// Redirected standard input as keys: the bytes of a file or pipe, read in blocks, each the key of the same
// code. The blocks, the end and the wait cut short are the same on every system; each system reads a block
// its own way.
#pragma once

#include <cstddef>
#include <string>

#include "platform/console_io.h"

// What one read of a block of input gave.
struct BlockRead {
  enum Outcome {
    kGot,      // count bytes (at least one)
    kNothing,  // no byte: none has come yet, or a wait for one was cut short by the end asked for
    kEnded,    // the end of the input, or an input that can no longer be read
  };
  Outcome outcome = kNothing;
  size_t count = 0;
};

// The keys of redirected standard input: each byte is the key of the same code; its end is
// KeyName::kEndOfInput; a wait for a byte cut short by the end asked for gives KeyName::kEndAsked.
class ByteKeys : public KeySource {
 public:
  bool KeyWaiting() override;
  Key ReadKey() override;
  // Bytes of a file or pipe are not typed ahead: nothing is discarded.
  void DiscardTypeAhead() override {}

 protected:
  // Reads up to size bytes into data. Without wait only what has come already; with wait until a byte
  // comes, the input ends or the end is asked for.
  virtual BlockRead ReadBlock(char* data, size_t size, bool wait) = 0;

 private:
  // Reads the next block; waits for it only when wait is true. Gives false when nothing came.
  bool Fill(bool wait);

  std::string buffer_;
  size_t position_ = 0;
  bool ended_ = false;
};
