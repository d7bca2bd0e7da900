#pragma once

#include <windows.h>

// The tunnel service's named pipe, \\.\pipe\BrontaviaTunnel: one instance,
// kept for the service's whole life so no other program can take the name,
// serving one caller at a time.
//
// Who may talk to it: the pipe's access list turns away network logons and
// lets local interactive users read and write (not create instances);
// remote clients are rejected; and the caller's own executable must lie in
// the service's install folder, which only administrators can write. Any
// other caller gets a refusal that is logged, and nothing is done. Every
// read and write has a time limit, so a caller that stalls cannot hold the
// service.
namespace pipeserver {

inline constexpr wchar_t kPipeName[] = L"\\\\.\\pipe\\BrontaviaTunnel";

// Serves until stopEvent is set; false when the pipe could not be made.
bool serve(HANDLE stopEvent);

} // namespace pipeserver
