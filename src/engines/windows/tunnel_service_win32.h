#pragma once

// The window's way to the Brontavia tunnel service on Windows: its named
// pipe, opened only when the service's own process serves it. It needs no Qt
// so that it can be checked with a cross compiler on any build machine.

#include "tunnel_protocol/windows/wireguard_services.h"

#include <string>

namespace wintunnel {

// The Brontavia tunnel service and its pipe. Only administrators and SYSTEM
// can create a pipe under ProtectedPrefix\Administrators; the window still
// checks that the one it opens is served by the service's own process.
inline constexpr wchar_t kServiceName[] = L"BrontaviaTunnel";
inline constexpr wchar_t kServicePipe[] = L"\\\\.\\pipe\\ProtectedPrefix\\Administrators\\BrontaviaTunnel";

// The window's end of the Brontavia tunnel service's pipe.
enum class PipeOutcome { opened, busy, missing, impostor, failed };
struct OpenedPipe {
    PipeOutcome outcome = PipeOutcome::failed;
    void *handle = nullptr; // for overlapped I/O, when opened
    std::string error;
};

// Opens the pipe for reading and writing data only, lets its server act as
// the window's user for identification and nothing more, and checks that the
// pipe's server is the process of the service named serviceName; a pipe of
// that name served by any other program is an impostor and is closed.
OpenedPipe openServicePipe(const std::wstring &pipePath, const std::wstring &serviceName);

} // namespace wintunnel
