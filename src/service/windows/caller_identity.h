#pragma once

#include "core/result.h"
#include "service/caller.h"

#include <string>

#include <windows.h>

// Who is on the other end of the pipe, read from Windows' own record of the
// caller rather than from anything the caller says or runs.
namespace calleridentity {

// From the caller's process token, as soon as it connects: enough to turn
// away a user of another session before reading a byte.
Result<service::Caller, std::string> ofProcess(HANDLE pipe);

// From the token the pipe carries with the request itself (the service acts
// as the caller just long enough to read it). Only after a read: Windows
// ties the identity to the data the caller sent.
Result<service::Caller, std::string> ofRequest(HANDLE pipe);

// The caller's program, for the log: a fact, never a reason to trust it.
std::string programOf(HANDLE pipe);
// The program of a process, for the log.
std::string programOfProcess(ULONG pid);

} // namespace calleridentity
