// The rules the Windows file calls follow, apart from the calls: what each Windows error code means in the
// terms of the file tables, what may stand under a file's name (a reparse point only when it is no name
// surrogate), and the name a full path is given to Windows by (with \\?\ when it is too long otherwise).
#pragma once

#include <string>

#include "platform/files.h"
#include "platform/windows/windows_text.h"

// The refusal a Windows error code stands for; kOther for codes the table does not name.
FileRefusal RefusalOf(DWORD error);

// True when a directory entry with these attributes (and, for a reparse point, its tag) is refused as
// what it is: a directory, a device, or a name surrogate (a symbolic link, a junction, a mount point),
// which would lead to another file. A reparse point of data (a cloud placeholder such as OneDrive's,
// deduplicated or compressed data) is the file itself.
bool RefusedEntry(DWORD attributes, DWORD reparse_tag);

// The name Windows is given for a full path (a drive's "C:\..." or a share's "\\server\share\..."): the
// path itself while it is shorter than MAX_PATH, else with the \\?\ prefix ("\\?\UNC\" for a share), which
// lets every file call take it whatever the system's long-path setting. A path that already has a prefix,
// or has no root, is given as it is.
std::wstring SystemPathOf(const std::string& full_path);
