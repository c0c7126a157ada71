// Standard output and redirected standard input on their file descriptors.
#include "platform/std_streams.h"

#include <langinfo.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>

#include "errors/run_time_error.h"

namespace {
constexpr size_t kOutputBlock = 64 * 1024;
constexpr size_t kInputBlock = 4096;
}  // namespace

void FileStandardOutput::Write(std::string_view bytes) {
  if (lost_) return;
  buffer_.append(bytes);
  if (buffer_.size() >= kOutputBlock) Flush();
}

void FileStandardOutput::Flush() {
  if (lost_ || buffer_.empty()) return;
  bool written = WriteAll(fd_, buffer_);
  buffer_.clear();
  if (!written) {
    lost_ = true;
    RaiseError(kDeviceIoError);
  }
}

bool ByteKeySource::Fill(bool wait) {
  if (ended_) return false;
  if (!wait) {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) return false;
  }
  while (true) {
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
  if (position_ >= buffer_.size() && !Fill(true)) return Key{KeyName::kEndOfInput, 0};
  return CharacterKey(static_cast<uint8_t>(buffer_[position_++]));
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}
