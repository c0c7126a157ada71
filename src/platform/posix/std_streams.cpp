// Standard output and redirected standard input on their file descriptors.
#include "platform/posix/std_streams.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/terminal.h"
#include "platform/vt/renderer.h"

namespace {
constexpr size_t kInputBlock = 4096;
}  // namespace

bool FileOutputStream::WriteAll(std::string_view bytes, std::string& cause) {
  if (::WriteAll(fd_, bytes)) return true;
  cause = std::strerror(errno);
  return false;
}

bool ByteKeySource::Fill(bool wait) {
  if (ended_) return false;
  if (!wait) {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) return false;
  }
  while (true) {
    // A blocking read could not be cut short by a signal asking for the end: the wait is made first.
    if (wait && !WaitReadable(fd_)) {
      end_asked_ = true;
      return false;
    }
    buffer_.resize(kInputBlock);
    position_ = 0;
    ssize_t got = read(fd_, buffer_.data(), kInputBlock);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // An input left non-blocking by whoever started the program: nothing has come yet.
      buffer_.clear();
      if (!wait) return false;
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) got = -1;
      else continue;
    }
    if (got <= 0) {
      // The end of the input, or an input that can no longer be read, ends the answers.
      ended_ = true;
      buffer_.clear();
      return false;
    }
    buffer_.resize(static_cast<size_t>(got));
    return true;
  }
}

bool ByteKeySource::KeyWaiting() {
  if (position_ < buffer_.size()) return true;
  return Fill(false) || ended_;
}

Key ByteKeySource::ReadKey() {
  if (position_ >= buffer_.size() && !Fill(true)) {
    if (!end_asked_) return Key{KeyName::kEndOfInput, 0};
    end_asked_ = false;
    return Key{KeyName::kEndAsked, 0};
  }
  return CharacterKey(static_cast<uint8_t>(buffer_[position_++]));
}

namespace {

// The locale name that governs the character set: LC_ALL, else LC_CTYPE, else LANG, the first one set and
// not empty; empty when none is.
std::string_view CharacterSetLocaleName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return {};
}

}  // namespace

bool LocaleIsUtf8() {
  // A statically linked C library often has no locales at all: the name then still says what the terminal
  // shows.
  const char* codeset = nl_langinfo(CODESET);
  return (codeset != nullptr && CodesetIsUtf8(codeset)) || LocaleNameIsUtf8(CharacterSetLocaleName());
}
