// The ChannelRecord: what the channel table holds for each open Channel, a file or a printer port.
#pragma once

#include <string>

#include "console/print_target.h"

class FileReader;

class ChannelRecord {
 public:
  virtual ~ChannelRecord() = default;
  // The print target of a Channel open for writing; nullptr for one open for reading.
  virtual PrintTarget* Target() = 0;
  // The reading side of a file Channel open for reading; nullptr for every other Channel.
  virtual FileReader* Reader() { return nullptr; }
  // The full path of a file Channel; nullptr for a printer Channel.
  virtual const std::string* FullPath() const { return nullptr; }
  // Closes the Channel's handle; a failure is raised only after the handle is closed.
  virtual void Close() = 0;
};
