// Standard output and redirected standard input as the program uses them: output bytes written in
// blocks, input bytes read in blocks and handed out one key at a time, and the absent display.
#pragma once

#include <string>

#include "console/console_io.h"
#include "platform/write_all.h"

// Standard output: bytes are kept and written in blocks. When the stream can no longer be written the
// first failure raises "Device I/O error" and later output is dropped, so the ending never hangs.
class FileStandardOutput : public StandardOutput {
 public:
  explicit FileStandardOutput(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override;
  void Flush() override;

 private:
  int fd_;
  std::string buffer_;
  bool lost_ = false;
};

// Redirected standard input: each byte is the key of the same code; its end is KeyName::kEndOfInput.
class ByteKeySource : public KeySource {
 public:
  explicit ByteKeySource(int fd) : fd_(fd) {}
  bool KeyWaiting() override;
  Key ReadKey() override;
  // Bytes of a file or pipe are not typed ahead: nothing is discarded.
  void DiscardTypeAhead() override {}

 private:
  // Reads the next block; waits for it only when wait is true. Gives false when nothing came.
  bool Fill(bool wait);

  int fd_;
  std::string buffer_;
  size_t position_ = 0;
  bool ended_ = false;
};

// True when the locale's character set (LC_CTYPE) is UTF-8.
bool LocaleIsUtf8();

// No display: standard output and standard input are both redirected.
class NoDisplay : public Display {
 public:
  void Show(const Screen&) override {}
  void Bell() override {}
};
