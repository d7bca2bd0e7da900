#pragma once

#include "core/result.h"
#include "service/tunnel_policy.h"
#include "service/windows/service_folder.h"

#include <windows.h>

// The tunnel service's named pipe,
// \\.\pipe\ProtectedPrefix\Administrators\BrontaviaTunnel: under that prefix
// only administrators and SYSTEM can create a pipe, so no user's program can
// serve one of its name first. It is kept for the service's whole life; several instances, each caller served on a thread of its
// own, so one caller that stalls or loops on connecting holds only itself.
//
// Who may talk to it: the pipe's access list turns away network logons and
// lets local interactive users read and write (not create instances);
// remote clients are rejected. Then the caller's own token decides: the
// user at the console or an administrator (callerrules). Anyone else is
// refused at once, before a byte is read, and such refusals are logged at
// most every few seconds. Every read and write has a time limit.
namespace pipeserver {

inline constexpr wchar_t kPipeName[] = L"\\\\.\\pipe\\ProtectedPrefix\\Administrators\\BrontaviaTunnel";

// The pipe's first instance, or why it cannot be made now; when another
// program holds the name (an earlier instance of the service still going
// during an upgrade, say), why names that program if it can.
Result<HANDLE, std::string> createFirstInstance();

// Serves on first (which it closes) until stopEvent is set, then waits for
// the callers being served.
void serve(HANDLE first, HANDLE stopEvent, servicefolder::Folder &folder, service::TunnelPolicy &policy);

} // namespace pipeserver
