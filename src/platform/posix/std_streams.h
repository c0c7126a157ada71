// Standard output, standard error and redirected standard input on Linux: output bytes and causes written
// as given, input bytes read in blocks and handed out one key at a time.
#pragma once

#include <string>

#include "platform/console_io.h"
#include "platform/posix/write_all.h"

// Standard output's descriptor: each piece written whole, or the C library's words for why it could not.
class FileOutputStream : public OutputStream {
 public:
  explicit FileOutputStream(int fd) : fd_(fd) {}
  bool WriteAll(std::string_view bytes, std::string& cause) override;

 private:
  int fd_;
};

// True when the locale's character set is UTF-8: the C library's codeset, or where the C library could not
// load the locale (it then stays in the C locale), the locale name in LC_ALL, LC_CTYPE or LANG (the first
// set). The caller has called setlocale(LC_CTYPE, "").
bool LocaleIsUtf8();

// Standard error: each piece written at once, whole. One that cannot be written changes nothing: there is
// nobody left to tell.
class FileStandardError : public StandardError {
 public:
  explicit FileStandardError(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override { WriteAll(fd_, bytes); }
  bool ShowsUtf8() const override { return LocaleIsUtf8(); }

 private:
  int fd_;
};

// Redirected standard input: each byte is the key of the same code; its end is KeyName::kEndOfInput.
class ByteKeySource : public KeySource {
 public:
  explicit ByteKeySource(int fd) : fd_(fd) {}
  bool KeyWaiting() override;
  // The next byte's key; kEndOfInput at the end, kEndAsked when a signal asking for the end cut the wait.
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
  bool end_asked_ = false;  // the wait was cut short by a signal asking for the end
};

