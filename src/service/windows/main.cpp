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
#include "core/process_end.h"
#include "tunnel_protocol/windows/wireguard_services.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

SERVICE_STATUS_HANDLE g_status = nullptr;
HANDLE g_stop = nullptr;
DWORD g_checkPoint = 0;
// What the service was told when it was told to stop: a plain stop, or one
// of the installer's (serviceinstall::kPrepareForUpgrade, kPrepareForRemoval).
std::atomic<DWORD> g_leaving{SERVICE_CONTROL_STOP};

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

DWORD WINAPI onControl(DWORD control, DWORD, void *, void *)
{
    const bool installer = control == serviceinstall::kPrepareForUpgrade || control == serviceinstall::kPrepareForRemoval;
    if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN || installer) {
        // The first word stands: a removal asked for is not undone by the
        // stop that follows it.
        DWORD plain = SERVICE_CONTROL_STOP;
        if (installer)
            g_leaving.compare_exchange_strong(plain, control);
        report(SERVICE_STOP_PENDING);
        SetEvent(g_stop);
        return NO_ERROR;
    }
    return control == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

// A Data folder made anew keeps no record. A tunnel of ours that runs now
// was raised by an earlier version, which kept its record elsewhere, or was
// recorded in a folder that had to be set aside: nobody could take it down,
// and it goes. So do filters of ours that no record keeps: the rules follow
// the intent, and none survives.
void forgetWhatNoRecordKeeps(servicefolder::Folder &folder, WindowsHost &host)
{
    const std::wstring name = servicefolder::widen(tunnel::kTunnelName);
    if (wintunnel::queryTunnelService(name) != wintunnel::ServiceState::Missing) {
        std::string error;
        wintunnel::requestStop(name, &error);
        for (int i = 0; i < 100 && wintunnel::queryTunnelService(name) != wintunnel::ServiceState::Stopped; ++i)
            Sleep(100);
        if (wintunnel::deleteTunnelService(name, &error))
            folder.log("took down the tunnel an earlier version raised");
        else
            folder.log("the tunnel an earlier version raised could not be taken down: " + error);
    }
    if (host.firewallAvailable()) {
        if (const auto cleared = host.clearRules(tunnel::kTunnelName); !cleared)
            folder.log("filters no record keeps could not be lifted: " + cleared.error().text);
    }
}

// How the service leaves, once it serves no more callers. Whatever the
// reason, the command in hand ends first and no other starts after it.
//   a plain stop, and an upgrade: the tunnel, its record and its kill
//       switch stay as they are; the filters are checked against the record
//       once more, as nobody watches them until the next version starts
//   a removal: the tunnel and its filters go, and so do Data and all in it
// Answers whether Data is to go once the folder is closed.
bool leave(service::TunnelPolicy &policy, WindowsHost &host, servicefolder::Folder &folder)
{
    const DWORD why = g_leaving.load();
    if (why == serviceinstall::kPrepareForRemoval) {
        folder.log("stopping for an uninstall: the tunnel and its kill switch go");
        policy.takeDownWhatWasRaised(tunnel::kTunnelName);
        host.lockCommands();
        for (const std::wstring &file : folder.names())
            folder.remove(file);
        return true;
    }
    if (const auto restored = policy.keepKillSwitch(tunnel::kTunnelName))
        folder.log(restored->line);
    host.lockCommands();
    if (why == serviceinstall::kPrepareForUpgrade)
        folder.log("stopping for an upgrade: the tunnel, its owner and its kill switch stay for the next version");
    return false;
}

// The service's life once its folder is open: the filters checked, the
// pipe served until it is told to stop, then its leave taken. Answers
// whether Data is to go.
bool serve(servicefolder::Folder &folder)
{
    // At boot the Base Filtering Engine may not answer at once, even though
    // the service depends on it. Wine has none, and never will by waiting.
    // Kept to the process's end: a caller still being served when the time
    // to stop runs out may still hold them.
    auto &host = *new WindowsHost(folder, {filesecurity::underWine() ? kEngineWaitUnderWineMs : kEngineWaitMs,
                                           [] { report(SERVICE_START_PENDING); }});
    auto &policy = *new service::TunnelPolicy(host);
    if (folder.madeAnew())
        forgetWhatNoRecordKeeps(folder, host);
    // The filters outlive the service, but someone may have removed them
    // while it was stopped: they are put back before anything else runs.
    if (const auto restored = policy.keepKillSwitch(tunnel::kTunnelName))
        folder.log(restored->line);
    // "Allow local network" follows the links; the same look puts back
    // filters someone removed. Once the service leaves, its command lock
    // stays taken, so a late notice waits there and writes nothing.
    if (!linkwatch::start([&policy, &folder] {
            if (const auto restored = policy.keepKillSwitch(tunnel::kTunnelName))
                folder.log(restored->line);
        }))
        folder.log("the IP helper does not report link changes here; the filters are looked at every 30 s");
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
            folder.log(first.error() + "; trying again every second");
            eventlog::problem("BrontaviaTunnel cannot serve its pipe yet: " + first.error()
                              + "; it tries again every second and keeps the kill switch meanwhile");
            said = true;
        }
        if (!running && GetTickCount64() - startedAt >= kPipeStartingMs) {
            report(SERVICE_RUNNING);
            running = true;
        } else if (!running) {
            report(SERVICE_START_PENDING);
        }
        // Told to stop: a stop asked for, not a failure to restart after.
        if (WaitForSingleObject(g_stop, kPipeRetryMs) == WAIT_OBJECT_0)
            return leave(policy, host, folder);
        first = pipeserver::createFirstInstance();
    }
    if (said) {
        folder.log("the pipe " + servicefolder::narrow(pipeserver::kPipeName) + " is served now");
        eventlog::problem("BrontaviaTunnel serves its pipe now");
    }
    report(SERVICE_RUNNING);
    pipeserver::serve(*first, g_stop, folder, policy);
    return leave(policy, host, folder);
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
    auto folder = servicefolder::Folder::open(installFolder);
    if (!folder) {
        eventlog::problem("BrontaviaTunnel will not start: " + folder.error());
        report(SERVICE_STOPPED, ERROR_ACCESS_DENIED);
        return;
    }
    const bool removeFolder = serve(**folder);
    const std::wstring dataPath = (*folder)->path();
    folder->reset();
    if (removeFolder && !RemoveDirectoryW(dataPath.c_str()))
        eventlog::problem("BrontaviaTunnel could not remove " + servicefolder::narrow(dataPath) + ": error "
                          + std::to_string(GetLastError()));
    report(SERVICE_STOPPED);
}

int runService(int argc, wchar_t **argv)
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

} // namespace

// Abandoned workers may still hold the runtime's locks when the service
// ends: it ends without the DLLs' unloading pass (core/process_end.h).
int wmain(int argc, wchar_t **argv)
{
    return processend::finish(runService(argc, argv));
}
