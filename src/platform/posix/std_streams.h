// Standard output, standard error and redirected standard input on Linux: output bytes and causes written
// as given, input bytes read in blocks and handed out one key at a time.
#pragma once

#include <string>

#include "platform/byte_keys.h"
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

// Redirected standard input's descriptor, read in blocks (see ByteKeys). A blocking read could not be cut
// short by a signal asking for the end: a wait is made first, and that signal ends it.
class ByteKeySource final : public ByteKeys {
 public:
  explicit ByteKeySource(int fd) : fd_(fd) {}

 protected:
  BlockRead ReadBlock(char* data, size_t size, bool wait) override;

 private:
  int fd_;
};
