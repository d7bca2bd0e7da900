#include "service/windows/service_install.h"

#include "tunnel_protocol/windows/service_handle.h"
#include "tunnel_protocol/windows/wireguard_services.h"
#include "tunnel_protocol/windows/win32_error.h"
#include "service/windows/windows_config_rules.h"
#include "service/windows/file_security.h"
#include "service/tunnel_policy.h"
#include "service/windows/windows_host.h"
#include "service/windows/service_folder.h"
#include "service/windows/pipe_server.h"
#include "service/windows/program_trust.h"
#include "service/windows/wireguard_program.h"
#include "service/windows/wfp_kill_switch.h"
#include "tunnel_protocol/tunnel_request.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <string>

namespace serviceinstall {

namespace {

wchar_t kDescription[] = L"Raises and takes down the Brontavia VPN tunnel for the Brontavia window.";
// Started after the Base Filtering Engine (the kill switch's filters) and
// the network store interface (the adapters' LUIDs), a double-NUL list.
constexpr wchar_t kDependencies[] = L"BFE\0nsi\0";

int complain(const char *what)
{
    std::fprintf(stderr, "%s\n", win32Failure(what).c_str());
    return 1;
}

std::wstring ownPath()
{
    wchar_t self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, self, DWORD(std::size(self)));
    if (length == 0 || length >= std::size(self))
        return {};
    wchar_t full[MAX_PATH * 4];
    const DWORD fullLength = GetFullPathNameW(self, DWORD(std::size(full)), full, nullptr);
    return fullLength == 0 || fullLength >= std::size(full) ? std::wstring() : std::wstring(full, fullLength);
}

void stopAndWait(SC_HANDLE service)
{
    SERVICE_STATUS status{};
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    for (int i = 0; i < 300 && QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED; ++i)
        Sleep(100);
}

// Restarted 5 s after a failure, twice more within a day, then after a minute.
void restartAfterFailures(SC_HANDLE service)
{
    SC_ACTION actions[3] = {{SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 60000}};
    SERVICE_FAILURE_ACTIONSW failure{};
    failure.dwResetPeriod = 24 * 60 * 60;
    failure.cActions = 3;
    failure.lpsaActions = actions;
    if (!ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failure))
        std::fprintf(stderr, "warning: %s\n", win32Failure("setting the service's failure actions").c_str());
    // A stop with an error code (the pipe's name taken, say) counts too.
    SERVICE_FAILURE_ACTIONS_FLAG onErrors{TRUE};
    ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &onErrors);
}

// Started: StartService returns once the program runs; the service reports
// running once its pipe exists, or once it has waited ten seconds for
// another program to let go of the pipe's name (service.log says so).
bool start(SC_HANDLE service)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (StartServiceW(service, 0, nullptr) || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING)
            break;
        const DWORD error = GetLastError();
        if (error != ERROR_SERVICE_REQUEST_TIMEOUT && error != ERROR_SERVICE_DATABASE_LOCKED)
            return false;
        Sleep(2000);
    }
    SERVICE_STATUS status{};
    for (int i = 0; i < 600 && QueryServiceStatus(service, &status); ++i) {
        if (status.dwCurrentState == SERVICE_RUNNING)
            return true;
        if (status.dwCurrentState == SERVICE_STOPPED) {
            std::fprintf(stderr, "BrontaviaTunnel stopped at once (error %lu); the event log says why\n",
                         status.dwWin32ExitCode);
            SetLastError(status.dwWin32ExitCode ? status.dwWin32ExitCode : ERROR_SERVICE_NEVER_STARTED);
            return false;
        }
        Sleep(100);
    }
    SetLastError(ERROR_SERVICE_REQUEST_TIMEOUT);
    return false;
}

// The status, asked over the pipe as the window asks it, from the service's
// own process: what start() cannot see, as the service also runs while
// another program holds its pipe's name. It tries for a few seconds (an
// earlier instance may still be letting go of the name).
bool serving(SC_HANDLE service)
{
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE *>(&status), sizeof status,
                              &needed))
        return false;
    std::string last = "the pipe cannot be opened";
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (attempt > 0)
            Sleep(200);
        HANDLE pipe = CreateFileW(pipeserver::kPipeName, GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING,
                                  SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe == INVALID_HANDLE_VALUE) {
            last = win32Failure("opening the pipe");
            continue;
        }
        ULONG server = 0;
        if (!GetNamedPipeServerProcessId(pipe, &server) || server != status.dwProcessId) {
            CloseHandle(pipe);
            last = "another program (process " + std::to_string(server) + ") serves the pipe";
            continue;
        }
        tunnel::Request request;
        request.name = tunnel::kWindowsTunnelName;
        const std::string sent = tunnel::frame(tunnel::pipeRequest(request));
        DWORD done = 0;
        std::string data;
        std::string payload;
        tunnel::FrameState state = tunnel::FrameState::incomplete;
        if (WriteFile(pipe, sent.data(), DWORD(sent.size()), &done, nullptr) && done == sent.size()) {
            char buffer[1024];
            while (state == tunnel::FrameState::incomplete && ReadFile(pipe, buffer, sizeof buffer, &done, nullptr)
                   && done > 0) {
                data.append(buffer, done);
                state = tunnel::readFrame(data, tunnel::kMaxPipePayload, &payload);
            }
        }
        CloseHandle(pipe);
        if (state == tunnel::FrameState::complete && tunnel::readPipeReply(payload))
            return true;
        last = "the service gave no status";
    }
    std::fprintf(stderr, "BrontaviaTunnel runs but does not serve its pipe: %s; service.log says why\n", last.c_str());
    return false;
}

std::string accessListOf(const std::wstring &path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const SECURITY_INFORMATION wanted = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, wanted, nullptr, nullptr, nullptr, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return "unreadable";
    wchar_t *text = nullptr;
    std::string out = "unreadable";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, wanted, &text, nullptr)) {
        out = servicefolder::narrow(text);
        LocalFree(text);
    }
    LocalFree(descriptor);
    return out;
}

// Earlier versions kept their record outside the install folder; a tunnel
// one of them raised would stay up with nobody allowed to take it down. With
// the service stopped, a tunnel of our name that the new folder holds no
// record of goes, as any upgrade's tunnel would.
void takeDownAnEarlierVersionsTunnel()
{
    const std::wstring name = servicefolder::widen(tunnel::kWindowsTunnelName);
    if (wintunnel::queryTunnelService(name) == wintunnel::ServiceState::Missing)
        return;
    const auto folder = servicefolder::Folder::open(ownFolder());
    if (!folder || (*folder)->exists(servicefolder::raisedFile(tunnel::kWindowsTunnelName)))
        return;
    std::string error;
    wintunnel::requestStop(name, &error);
    for (int i = 0; i < 100 && wintunnel::queryTunnelService(name) != wintunnel::ServiceState::Stopped; ++i)
        Sleep(100);
    if (wintunnel::deleteTunnelService(name, &error))
        (*folder)->log("took down the tunnel an earlier version raised");
}

} // namespace

std::wstring ownFolder()
{
    const std::wstring path = ownPath();
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

int verify()
{
    const std::wstring folder = ownFolder();
    std::printf("install folder: %s\naccess list: %s\n", servicefolder::narrow(folder).c_str(),
                accessListOf(folder).c_str());
    if (const auto trusted = filesecurity::installFolderTrusted(folder); !trusted) {
        std::printf("refused: %s\n", trusted.error().c_str());
        return 1;
    }
    std::printf("only administrators can change it or its files: the service runs from here\n");
    // The programs the service runs as SYSTEM, checked as it checks them
    // before each run. Without WireGuard for Windows the service still
    // runs; it cannot connect until WireGuard is installed.
    const auto wireguard = wireguardprogram::find();
    if (!wireguard && wireguard.error() == wireguardprogram::kNotInstalled) {
        std::printf("%s\n", wireguard.error().c_str());
        return 0;
    }
    const auto wg = wireguardprogram::findWg();
    if (!wg) {
        std::printf("refused: %s\n", wg.error().c_str());
        return 1;
    }
    for (const std::wstring &program : {*wireguard, *wg}) {
        const auto trusted = programtrust::check(program);
        if (!trusted) {
            std::printf("refused: %s\n", trusted.error().c_str());
            return 1;
        }
        std::printf("%s: in a folder only administrators can change, and its signature verifies%s\n",
                    servicefolder::narrow(program).c_str(), trusted->note.empty() ? "" : ("; " + trusted->note).c_str());
    }
    return 0;
}

int install()
{
    // A service running as SYSTEM loads its DLLs from this folder: from a
    // folder users can write (a zip unpacked in Downloads, C:\Brontavia)
    // it is not registered at all.
    if (const auto trusted = filesecurity::installFolderTrusted(ownFolder()); !trusted) {
        std::fprintf(stderr, "refused to register BrontaviaTunnel: %s\n", trusted.error().c_str());
        return 1;
    }
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE));
    if (!manager.handle)
        return complain("OpenSCManager");
    const std::wstring path = L"\"" + ownPath() + L"\"";
    ServiceHandle service(OpenServiceW(manager.handle, kName, SERVICE_ALL_ACCESS));
    if (service.handle) {
        // An older installation: stopped, then pointed at this program.
        stopAndWait(service.handle);
        takeDownAnEarlierVersionsTunnel();
        if (!ChangeServiceConfigW(service.handle, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                  path.c_str(), nullptr, nullptr, kDependencies, L"LocalSystem", nullptr,
                                  kDisplayName))
            return complain("ChangeServiceConfig");
    } else {
        service.handle = CreateServiceW(manager.handle, kName, kDisplayName, SERVICE_ALL_ACCESS,
                                        SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                        path.c_str(), nullptr, nullptr, kDependencies, nullptr, nullptr);
        if (!service.handle)
            return complain("CreateService");
    }
    SERVICE_DESCRIPTIONW description{kDescription};
    ChangeServiceConfig2W(service.handle, SERVICE_CONFIG_DESCRIPTION, &description);
    restartAfterFailures(service.handle);
    if (!start(service.handle))
        return complain("StartService");
    return serving(service.handle) ? 0 : 1;
}

int uninstall()
{
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.handle)
        return complain("OpenSCManager");
    ServiceHandle service(OpenServiceW(manager.handle, kName, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
    if (service.handle)
        stopAndWait(service.handle);
    // No machine is left with a tunnel nobody can take down.
    std::wstring dataPath;
    if (auto folder = servicefolder::Folder::open(ownFolder())) {
        WindowsHost host(**folder);
        service::TunnelPolicy(host).takeDownWhatWasRaised(tunnel::kWindowsTunnelName);
        for (const std::wstring &name : (*folder)->names())
            (*folder)->remove(name);
        dataPath = (*folder)->path();
    }
    if (!dataPath.empty())
        RemoveDirectoryW(dataPath.c_str());
    // The kill switch's filters outlive the service: they, our provider and
    // our sublayer go now. A machine whose firewall engine cannot be opened
    // has none of them.
    if (auto removed = WfpKillSwitch::removeEverythingOurs(); !removed)
        std::fprintf(stderr, "the kill switch's filters: %s\n", removed.error().c_str());
    if (service.handle && !DeleteService(service.handle) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE)
        return complain("DeleteService");
    return 0;
}

} // namespace serviceinstall
