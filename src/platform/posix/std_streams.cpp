// Standard output and redirected standard input on their file descriptors.
#include "platform/posix/std_streams.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/terminal.h"
#include "platform/shared/vt/renderer.h"

bool FileOutputStream::WriteAll(std::string_view bytes, std::string& cause) {
  if (::WriteAll(fd_, bytes)) return true;
  cause = std::strerror(errno);
  return false;
}

BlockRead ByteKeySource::ReadBlock(char* data, size_t size, bool wait) {
  if (!wait) {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) return {BlockRead::kNothing};
  }
  while (true) {
    if (wait && !WaitReadable(fd_)) return {BlockRead::kNothing};  // a signal asked for the end
    ssize_t got = read(fd_, data, size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // An input left non-blocking by whoever started the program: nothing has come yet.
      if (!wait) return {BlockRead::kNothing};
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) return {BlockRead::kEnded};
      continue;
    }
    if (got <= 0) return {BlockRead::kEnded};
    return {BlockRead::kGot, static_cast<size_t>(got)};
  }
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
