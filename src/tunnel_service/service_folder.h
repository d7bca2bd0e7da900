#pragma once

#include "core/result.h"

#include <string>

// Where the tunnel service keeps what it raised: %ProgramData%\Brontavia\,
// a folder that only SYSTEM and the Administrators can read or change (its
// access list is set again, protected from inheritance, on every start).
// Never a user's profile, and never a folder a user can write.
//   <name>.raised present from the service's up of <name> until its down:
//                 the record that <name> is a tunnel this service raised
//   <name>.conf   the checked configuration, only while WireGuard for
//                 Windows' tunnel service starts from it; removed once it
//                 runs, so no private key stays on disk
//   service.log   refused callers and failed commands
namespace servicefolder {

// The folder, made or locked down; its path ends without a separator.
Result<std::wstring, std::string> open();

std::wstring configPath(const std::wstring &folder, const std::string &name);
std::wstring raisedPath(const std::wstring &folder, const std::string &name);
bool exists(const std::wstring &path);

// Replaces the file with content; it inherits the folder's access list.
Result<void, std::string> writeFile(const std::wstring &path, const std::string &content);

// One line, with its time, at the end of the folder's service.log (kept
// under 1 MiB); folder is what open() answered.
void log(const std::wstring &folder, const std::string &line);

std::string narrow(const std::wstring &text);
std::wstring widen(const std::string &text);

} // namespace servicefolder
