// brontavia-service: the client's privileged half on Windows, the twin of
// the Linux tunnel service, with the same policy (service/tunnel_policy.h). It runs as the service "BrontaviaTunnel"
// (LocalSystem, started automatically), which the installer registers, and
// answers the window's requests on its named pipe: it raises and takes down
// the WireGuard tunnel through WireGuard for Windows, and does nothing else.
// The window itself runs with its user's own rights.
#include "service/windows/event_log.h"
#include "service/windows/link_watch.h"
#include "service/windows/file_security.h"
#include "service/windows/pipe_server.h"
#include "service/windows/service_folder.h"
#include "service/windows/service_install.h"
#include "service/windows/windows_host.h"
#include "service/tunnel_policy.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

SERVICE_STATUS_HANDLE g_status = nullptr;
HANDLE g_stop = nullptr;
DWORD g_checkPoint = 0;

// How long the service waits for the filtering engine at its start.
constexpr unsigned long kEngineWaitMs = 30000;
constexpr unsigned long kEngineWaitUnderWineMs = 0;
// How long the service stays "starting" while another program holds its
// pipe's name, and how often it tries again.
constexpr ULONGLONG kPipeStartingMs = 10000;
constexpr DWORD kPipeRetryMs = 1000;

void report(DWORD state, DWORD exitCode = NO_ERROR)
{
    const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    status.dwWin32ExitCode = exitCode;
    // Each report of a pending state moves its check point on, so that a
    // long but progressing start is not taken for a hung one.
    status.dwCheckPoint = pending ? ++g_checkPoint : 0;
    status.dwWaitHint = pending ? 30000 : 0;
    SetServiceStatus(g_status, &status);
}

// Wine has no filtering engine, and never will have one by waiting.
bool underWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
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

// The service says it runs once its pipe exists, or once it has waited ten
// seconds for another program to let go of the pipe's name; it keeps the
// kill switch meanwhile. A folder it cannot trust stops it with the reason
// in the event log.
void WINAPI serviceMain(DWORD, wchar_t **)
{
    g_status = RegisterServiceCtrlHandlerExW(serviceinstall::kName, onControl, nullptr);
    if (!g_status)
        return;
    report(SERVICE_START_PENDING);
    g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const std::wstring installFolder = serviceinstall::ownFolder();
    if (const auto trusted = filesecurity::installFolderTrusted(installFolder); !trusted) {
        eventlog::problem("BrontaviaTunnel will not start: " + trusted.error());
        report(SERVICE_STOPPED, ERROR_ACCESS_DENIED);
        return;
    }
    const auto folder = servicefolder::Folder::open(installFolder);
    if (!folder) {
        eventlog::problem("BrontaviaTunnel will not start: " + folder.error());
        report(SERVICE_STOPPED, ERROR_ACCESS_DENIED);
        return;
    }
    // At boot the Base Filtering Engine may not answer at once, even though
    // the service depends on it.
    WindowsHost host(**folder, {underWine() ? kEngineWaitUnderWineMs : kEngineWaitMs,
                                [] { report(SERVICE_START_PENDING); }});
    service::TunnelPolicy policy(host);
    // The filters outlive the service, but someone may have removed them
    // while it was stopped: they are put back before anything else runs.
    if (const auto restored = policy.keepKillSwitch(tunnel::kTunnelName))
        (*folder)->log(restored->line);
    // "Allow local network" follows the links; the same look puts back
    // filters someone removed.
    servicefolder::Folder *log = folder->get();
    if (!linkwatch::start([&policy, log] {
            if (const auto restored = policy.keepKillSwitch(tunnel::kTunnelName))
                log->log(restored->line);
        }))
        (*folder)->log("the IP helper does not report link changes here; the filters are looked at every 30 s");
    // The pipe. Should another program hold its name, the service waits
    // for it as long as it takes, and goes on keeping the filters meanwhile:
    // starting for the first seconds (an earlier instance of the service
    // may still be going), then running, so that it can be told to stop.
    auto first = pipeserver::createFirstInstance();
    const ULONGLONG startedAt = GetTickCount64();
    bool said = false;
    bool running = false;
    while (!first) {
        if (!said) {
            (*folder)->log(first.error() + "; trying again every second");
            eventlog::problem("BrontaviaTunnel cannot serve its pipe yet: " + first.error());
            said = true;
        }
        if (!running && GetTickCount64() - startedAt >= kPipeStartingMs) {
            report(SERVICE_RUNNING);
            running = true;
        } else if (!running) {
            report(SERVICE_START_PENDING);
        }
        // Told to stop: a stop asked for, not a failure to restart after.
        if (WaitForSingleObject(g_stop, kPipeRetryMs) == WAIT_OBJECT_0) {
            report(SERVICE_STOPPED);
            return;
        }
        first = pipeserver::createFirstInstance();
    }
    if (said)
        (*folder)->log("the pipe " + servicefolder::narrow(pipeserver::kPipeName) + " is served now");
    report(SERVICE_RUNNING);
    pipeserver::serve(*first, g_stop, **folder, policy);
    report(SERVICE_STOPPED);
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    const std::wstring option = argc == 2 ? argv[1] : L"";
    if (option == L"/install")
        return serviceinstall::install();
    if (option == L"/uninstall")
        return serviceinstall::uninstall();
    if (option == L"/verify")
        return serviceinstall::verify();
    wchar_t name[64];
    wcscpy(name, serviceinstall::kName);
    SERVICE_TABLE_ENTRYW table[] = {{name, serviceMain}, {nullptr, nullptr}};
    if (argc == 1 && StartServiceCtrlDispatcherW(table))
        return 0;
    std::fprintf(stderr, "brontavia-service runs as the Windows service BrontaviaTunnel.\n"
                         "usage: brontavia-service /install | /uninstall | /verify (as an administrator)\n");
    return 2;
}
