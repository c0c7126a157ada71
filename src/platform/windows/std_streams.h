// Standard output, standard error and redirected standard input on Windows handles: output bytes written
// exactly as given (no line-end translation), causes written at once, input bytes read in
// blocks and handed out one key at a time.
#pragma once

#include <string>

#include "platform/byte_keys.h"
#include "platform/console_io.h"
#include "platform/windows/windows_text.h"

// Writes all of bytes to a file, pipe or console handle; false (GetLastError set) when it cannot.
bool WriteAllTo(HANDLE handle, std::string_view bytes);

// Standard output's handle: each piece written whole, exactly as given, or Windows' words for why it could
// not.
class HandleOutputStream : public OutputStream {
 public:
  bool WriteAll(std::string_view bytes, std::string& cause) override;
};

// Standard error: each piece written at once, whole; on the console as UTF-16, so that the cause reads
// right whatever code page the console was given back with. One that cannot be written changes nothing.
class HandleStandardError : public StandardError {
 public:
  void Write(std::string_view bytes) override;
  // The causes are UTF-8: the console gets them as UTF-16, a redirected stream as they are.
  bool ShowsUtf8() const override { return true; }
};

// Redirected standard input's handle (a file, a pipe, the NUL device), read in blocks (see ByteKeys); a
// read that the control handler woke for the break is a wait cut short by the end asked for.
class HandleByteKeys final : public ByteKeys {
 protected:
  BlockRead ReadBlock(char* data, size_t size, bool wait) override;
};
