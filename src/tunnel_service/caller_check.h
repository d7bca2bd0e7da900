#pragma once

#include "core/result.h"

#include <string>

#include <windows.h>

// Who is on the other end of the pipe: the client process's own executable,
// found from its process id. Only a program in the service's install
// folder, which only administrators can write, is our brontavia.exe.
namespace callercheck {

// The folder of this program, without a trailing separator.
std::wstring ownFolder();

// The caller's executable, or why it cannot be told.
Result<std::wstring, std::string> callerImage(HANDLE pipe);

// The image lies directly in the folder (compared without regard to case,
// as Windows compares paths).
bool isInFolder(const std::wstring &image, const std::wstring &folder);

} // namespace callercheck
