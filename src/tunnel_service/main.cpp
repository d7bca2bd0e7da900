// brontavia-service: the client's privileged half on Windows, the twin of
// the Linux root helper. It runs as the service "BrontaviaTunnel"
// (LocalSystem, started automatically), which the installer registers, and
// answers the window's requests on its named pipe: it raises and takes down
// the WireGuard tunnel through WireGuard for Windows, and does nothing else.
// The window itself runs with its user's own rights.
#include "tunnel_service/pipe_server.h"
#include "tunnel_service/service_install.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

SERVICE_STATUS_HANDLE g_status = nullptr;
HANDLE g_stop = nullptr;

void report(DWORD state, DWORD exitCode = NO_ERROR)
{
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    status.dwWin32ExitCode = exitCode;
    status.dwWaitHint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : 10000;
    SetServiceStatus(g_status, &status);
}

DWORD WINAPI onControl(DWORD control, DWORD, void *, void *)
{
    if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
        report(SERVICE_STOP_PENDING);
        SetEvent(g_stop);
        return NO_ERROR;
    }
    return control == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

void WINAPI serviceMain(DWORD, wchar_t **)
{
    g_status = RegisterServiceCtrlHandlerExW(serviceinstall::kName, onControl, nullptr);
    if (!g_status)
        return;
    g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    report(SERVICE_RUNNING);
    const bool served = pipeserver::serve(g_stop);
    report(SERVICE_STOPPED, served ? NO_ERROR : ERROR_PIPE_BUSY);
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    const std::wstring option = argc == 2 ? argv[1] : L"";
    if (option == L"/install")
        return serviceinstall::install();
    if (option == L"/uninstall")
        return serviceinstall::uninstall();
    wchar_t name[64];
    wcscpy(name, serviceinstall::kName);
    SERVICE_TABLE_ENTRYW table[] = {{name, serviceMain}, {nullptr, nullptr}};
    if (argc == 1 && StartServiceCtrlDispatcherW(table))
        return 0;
    std::fprintf(stderr, "brontavia-service runs as the Windows service BrontaviaTunnel.\n"
                         "usage: brontavia-service /install | /uninstall (as an administrator)\n");
    return 2;
}
