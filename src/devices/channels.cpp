// The channel table: opening names as files or printer ports, the same-file checks, the end test and
// line reader, print selection, closing one, several or all Channels, and deleting files.
#include "devices/channels.h"

#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "devices/channel_record.h"
#include "devices/file_channel.h"
#include "devices/file_names.h"
#include "devices/printer.h"
#include "errors/run_time_error.h"
#include "platform/files.h"
#include "platform/path_rules.h"

namespace {

constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;

// A printer Channel: the port's own channel object is the print target; closing destroys it.
class PrinterRecord final : public ChannelRecord {
 public:
  explicit PrinterRecord(std::unique_ptr<PrinterChannel> channel) : channel_(std::move(channel)) {}
  PrintTarget* Target() override { return channel_.get(); }
  void Close() override { channel_.reset(); }

 private:
  std::unique_ptr<PrinterChannel> channel_;
};

// Makes a record; no room for it is "Out of memory".
template <typename Record, typename... Args>
std::unique_ptr<ChannelRecord> MakeRecord(Args&&... args) {
  try {
    return std::make_unique<Record>(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    RaiseError(kOutOfMemory);
  }
}

// The error of a refused open for writing, of the creation step and of the reopening after it.
ErrorNumber WritingOpenFailure(FileRefusal refusal) {
  switch (refusal) {
    case FileRefusal::kMissing:
    case FileRefusal::kPathMissing: return kPathNotFound;
    case FileRefusal::kInUse:
    case FileRefusal::kWriteProtected: return kPermissionDenied;
    case FileRefusal::kAccessRefused: return kPathFileAccessError;
    default: return kTooManyFiles;  // a full directory, no free handle, and every other refusal
  }
}

// The error of a refused open for reading.
ErrorNumber ReadingOpenFailure(FileRefusal refusal) {
  switch (refusal) {
    case FileRefusal::kPathMissing: return kPathNotFound;
    case FileRefusal::kAccessRefused: return kPathFileAccessError;
    default: return kFileNotFound;  // a missing file, no free handle, and every other refusal
  }
}

// Creates the missing file, closes that handle and opens the file again for writing only.
OpenedFile CreateAndReopen(const std::string& full_path) {
  OpenedFile created = CreateRegularFile(full_path);
  // A name that appeared meanwhile is checked by the reopening like any existing file.
  if (created.refusal != FileRefusal::kNone && created.refusal != FileRefusal::kExists) {
    RaiseError(WritingOpenFailure(created.refusal), created.cause);
  }
  FileRefusal closing = created.file.Close();
  if (closing != FileRefusal::kNone) RaiseError(WriteFailure(closing));
  OpenedFile reopened = OpenRegularFile(full_path, FileAccess::kWriteOnly);
  if (reopened.refusal == FileRefusal::kMissing) RaiseError(kFileNotFound, reopened.cause);
  if (reopened.refusal != FileRefusal::kNone) RaiseError(WritingOpenFailure(reopened.refusal), reopened.cause);
  return reopened;
}

// The full paths of the regular files that a name, wildcards allowed in its last part, matches.
std::vector<std::string> MatchingFiles(const Text& name, const std::string& full_path) {
  std::vector<std::string> matches;
  size_t name_cut = LastNameSeparator(name);
  // Only the name's own parts count: the current directory's name may hold any character.
  if (name_cut != Text::npos && HasWildcard(std::string_view(name).substr(0, name_cut))) {
    return matches;  // no directory has such a name
  }
  std::string directory = DirectoryOfPath(full_path);
  std::string pattern = LastPartOfPath(full_path);
  bool wildcards = HasWildcard(name_cut == Text::npos ? std::string_view(name)
                                                      : std::string_view(name).substr(name_cut + 1));
  if (!wildcards) {
    if (IsRegularFile(full_path)) matches.push_back(full_path);
    return matches;
  }
  std::optional<std::vector<std::string>> names = RegularFilesIn(directory);
  if (!names) return matches;
  for (const std::string& found : *names) {
    if (MatchesPattern(pattern, found)) matches.push_back(PathIn(directory, found));
  }
  return matches;
}

}  // namespace

Channels::Channels(PrinterPorts& printer) : printer_(printer) {}

Channels::~Channels() = default;

// Opens name on the channel: a printer port goes to the printer, every other name is a file.
void Channels::OpenChannel(const Text& name, int16_t channel, OpenMode mode, SourceLocation where) {
  const CallScope call(where);
  std::optional<DeviceName> device = FindDeviceName(name);
  std::string full_path;
  if (!device) full_path = ResolveFileName(name, Wildcards::kRefused);
  if (channel == -1) RaiseError(kIllegalFunctionCall);
  if (channel < 1 || channel > kHighestChannel) RaiseError(kBadFileNameOrNumber);
  if (IsOpen(channel)) RaiseError(kFileAlreadyOpen);
  if (device) {
    // The keyboard, screen, console, serial ports and pipe of the device table are not there to open.
    if (device->printer_port == 0) RaiseError(kDeviceUnavailable);
    std::unique_ptr<PrinterChannel> port =
        printer_.OpenChannel(device->printer_port, device->option_text, mode);
    Install(channel, MakeRecord<PrinterRecord>(std::move(port)));
  } else if (mode == OpenMode::kOutput) {
    OpenFileForWriting(full_path, channel);
  } else {
    OpenFileForReading(full_path, channel);
  }
}

// Opens or creates the file for writing; its old contents go at the first flush.
void Channels::OpenFileForWriting(const std::string& full_path, int16_t channel) {
  if (PathIsOpen(full_path)) RaiseError(kFileAlreadyOpen);
  OpenedFile opened = OpenRegularFile(full_path, FileAccess::kWriteOnly);
  if (opened.refusal == FileRefusal::kMissing) {
    opened = CreateAndReopen(full_path);
  } else if (opened.refusal != FileRefusal::kNone) {
    RaiseError(WritingOpenFailure(opened.refusal), opened.cause);
  }
  auto discard = [this, channel] { records_[channel] = Entry{}; };
  Install(channel, MakeRecord<FileWriter>(std::move(opened.file), full_path, discard));
}

// Opens an existing file for reading; several Channels may read one file.
void Channels::OpenFileForReading(const std::string& full_path, int16_t channel) {
  OpenedFile opened = OpenRegularFile(full_path, FileAccess::kReadOnly);
  if (opened.refusal != FileRefusal::kNone) RaiseError(ReadingOpenFailure(opened.refusal), opened.cause);
  Install(channel, MakeRecord<FileReader>(std::move(opened.file), full_path));
}

// Puts a made record into the table under the channel number.
void Channels::Install(int16_t channel, std::unique_ptr<ChannelRecord> record) {
  PrintTarget* target = record->Target();
  records_[channel] = Entry{std::move(record), target};
}

// Closes the listed Channels in order, or with the empty list every Channel and then the printer.
void Channels::CloseChannels(std::initializer_list<int16_t> channels, SourceLocation where) {
  const CallScope call(where);
  if (channels.size() == 0) {
    for (int16_t channel = 1; channel <= kHighestChannel; ++channel) CloseChannel(channel);
    printer_.CloseEverything();
    return;
  }
  for (int16_t channel : channels) CloseChannel(channel);
}

// Closes one Channel if it is open; its record is out of the table before any failure is raised.
void Channels::CloseChannel(int16_t channel) {
  if (!InRange(channel) || records_[channel].record == nullptr) return;
  std::unique_ptr<ChannelRecord> record = std::move(records_[channel].record);
  records_[channel] = Entry{};
  record->Close();
}

// Deletes the regular files that name (wildcards allowed) matches, refusing one a Channel holds.
void Channels::DeleteFile(const Text& name, SourceLocation where) {
  const CallScope call(where);
  std::string full_path = ResolveFileName(name, Wildcards::kAllowed);
  std::vector<std::string> matches = MatchingFiles(name, full_path);
  if (matches.empty()) RaiseError(kFileNotFound, "deleting " + MissingFileCause(full_path));
  for (const std::string& path : matches) {
    if (PathIsOpen(path)) RaiseError(kFileAlreadyOpen);
    std::string cause;
    FileRefusal refusal = RemoveFile(path, &cause);
    switch (refusal) {
      case FileRefusal::kNone: break;
      case FileRefusal::kAccessRefused:
      case FileRefusal::kWriteProtected:
      case FileRefusal::kInUse: RaiseError(kPathFileAccessError, cause);
      default: RaiseError(kFileNotFound, cause);
    }
  }
}

// -1 when the reading Channel's data is used up, 0 when a byte remains (it stays to be read).
int16_t Channels::AtEndOfChannel(int16_t channel, SourceLocation where) {
  const CallScope call(where);
  ChannelRecord& record = OpenRecord(channel);
  FileReader* reader = record.Reader();
  if (reader == nullptr) RaiseError(record.FullPath() != nullptr ? kBadFileMode : kIllegalFunctionCall);
  if (!reader->DataMayRemain()) return kTrue;
  if (reader->TakeByte() == FileReader::kEndOfData) return kTrue;
  reader->PutBack();
  return kFalse;
}

// Reads the next line of a reading Channel into target.
void Channels::ReadLineFromChannel(int16_t channel, Text& target, SourceLocation where) {
  const CallScope call(where);
  FileReader* reader = OpenRecord(channel).Reader();
  if (reader == nullptr) RaiseError(kInputPastEndOfFile);
  reader->ReadLine(target);
}

// The Channel a print statement writes to.
PrintTarget& Channels::SelectForPrint(int16_t channel) {
  if (!IsOpen(channel)) RaiseError(kBadFileNameOrNumber);
  PrintTarget* target = records_[channel].target;
  if (target == nullptr) RaiseError(kBadFileMode);
  return *target;
}

// The PrinterTarget of LPT1, kept by the printer ports.
PrintTarget& Channels::PrinterTarget() { return printer_.Target(); }

// The record of an open Channel; kBadFileNameOrNumber for a number that is not open (outside 1 to
// kHighestChannel included).
ChannelRecord& Channels::OpenRecord(int16_t channel) {
  if (!IsOpen(channel)) RaiseError(kBadFileNameOrNumber);
  return *records_[channel].record;
}

// True when an open file Channel, in either mode, holds the full path.
bool Channels::PathIsOpen(const std::string& full_path) const {
  for (const Entry& entry : records_) {
    if (entry.record == nullptr) continue;
    const std::string* path = entry.record->FullPath();
    if (path != nullptr && SamePath(*path, full_path)) return true;
  }
  return false;
}
