/*
 * Opens the service's pipe and hands it out only when the process serving it is the one the
 * service control manager names for that service. The check comes before the caller gets the
 * handle, so no request is written to another program. An opened handle belongs to the caller.
 */
#include "tunnel_service_win32.h"

#include "tunnel_protocol/windows/service_handle.h"
#include "tunnel_protocol/windows/win32_error.h"

#include <windows.h>

namespace wintunnel {

namespace {

// Gives 0 when the process cannot be learned, which openServicePipe() treats as a mismatch. It
// asks only for the rights to connect and to query the status.
DWORD serviceProcessId(const std::wstring &serviceName)
{
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.handle)
        return 0;
    ServiceHandle service(OpenServiceW(manager.handle, serviceName.c_str(), SERVICE_QUERY_STATUS));
    if (!service.handle)
        return 0;
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(service.handle, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE *>(&status),
                              sizeof status, &needed))
        return 0;
    // A service that is still starting or already stopping gives 0 too.
    return status.dwCurrentState == SERVICE_RUNNING ? status.dwProcessId : 0;
}

} // namespace

OpenedPipe openServicePipe(const std::wstring &pipePath, const std::wstring &serviceName)
{
    OpenedPipe opened;
    // FILE_WRITE_DATA stands in place of GENERIC_WRITE, which on a pipe also asks for the right to
    // create instances. The identification level counts only with SECURITY_SQOS_PRESENT.
    HANDLE pipe = CreateFileW(pipePath.c_str(), GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        opened.outcome = error == ERROR_PIPE_BUSY                                         ? PipeOutcome::busy
                         : error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PipeOutcome::missing
                                                                                          : PipeOutcome::failed;
        opened.error = win32Failure("CreateFile");
        return opened;
    }
    ULONG server = 0;
    const DWORD expected = serviceProcessId(serviceName);
    // An expected id of 0 is refused explicitly, so a failed lookup can never pass as a match.
    if (!GetNamedPipeServerProcessId(pipe, &server) || expected == 0 || server != expected) {
        CloseHandle(pipe);
        opened.outcome = PipeOutcome::impostor;
        return opened;
    }
    opened.outcome = PipeOutcome::opened;
    opened.handle = pipe;
    return opened;
}

} // namespace wintunnel
