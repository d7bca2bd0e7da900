/*
 * Registers the running program as a Windows service and starts it, or takes that registration
 * away again, printing a failure to stderr and answering 1 for it, 0 for success. Both entry
 * points work through a service control manager handle and then a service handle, and both stop a
 * running service before they change or delete it. Installing can be repeated, since an existing
 * registration is updated in place. Removal has a fixed order: tunnels first, while their records
 * still exist, then the service, and last the folder that holds the records.
 */
#include "tunnel_service/service_install.h"

#include "engines/windows/service_handle.h"
#include "engines/windows/win32_error.h"
#include "tunnel_protocol/tunnel_request.h"
#include "tunnel_service/service_commands.h"
#include "tunnel_service/service_folder.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace serviceinstall {

namespace {

// Not const, because SERVICE_DESCRIPTIONW takes a pointer to writable text.
wchar_t kDescription[] = L"Raises and takes down the Brontavia VPN tunnel for the Brontavia window.";

int complain(const char *what)
{
    std::fprintf(stderr, "%s\n", win32Failure(what).c_str());
    return 1;
}

std::wstring quotedSelf()
{
    // The quotes keep a path with spaces in one piece: unquoted, "C:\Program Files\..." could be
    // read as a program called "C:\Program" followed by arguments.
    wchar_t self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, self, DWORD(std::size(self)));
    return L"\"" + std::wstring(self, length) + L"\"";
}

// The handle needs the SERVICE_STOP and SERVICE_QUERY_STATUS rights. The answer of ControlService
// is not needed: a service that is already stopped refuses the control, and the first query then
// ends the loop. The wait is at most 100 rounds of 100 ms, about 10 s, and a failed query ends it
// early.
void stopAndWait(SC_HANDLE service)
{
    SERVICE_STATUS status{};
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    for (int i = 0; i < 100 && QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED; ++i)
        Sleep(100);
}

// The names of the tunnels the service recorded as raised.
std::vector<std::string> raisedTunnels(const std::wstring &folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*.raised").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::wstring file(found.cFileName);
        // ".raised" is 7 characters, so "office.raised" (13) gives "office" (6).
        names.push_back(servicefolder::narrow(file.substr(0, file.size() - 7)));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// Goes one level deep: "." and ".." carry the directory attribute and are skipped like any
// subfolder. RemoveDirectoryW only removes an empty folder, so it stays if anything in it could
// not be deleted.
void removeFolder(const std::wstring &folder)
{
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((folder + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

// A first start on a slow machine can outlast the manager's patience; the
// service is asked again a few times before the installer says it failed.
bool start(SC_HANDLE service)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (StartServiceW(service, 0, nullptr) || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING)
            return true;
        const DWORD error = GetLastError();
        // Only these two errors can pass with time; any other ends the attempts at once, with the
        // last error still the one StartServiceW set.
        if (error != ERROR_SERVICE_REQUEST_TIMEOUT && error != ERROR_SERVICE_DATABASE_LOCKED)
            return false;
        Sleep(2000);
        // The service may have come up during the pause although the start call timed out.
        SERVICE_STATUS status{};
        if (QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING)
            return true;
    }
    // The query above may have changed the last error, so the timeout is put back for the caller.
    SetLastError(ERROR_SERVICE_REQUEST_TIMEOUT);
    return false;
}

} // namespace

int install()
{
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE));
    if (!manager.handle)
        return complain("OpenSCManager");
    const std::wstring path = quotedSelf();
    ServiceHandle service(OpenServiceW(manager.handle, kName, SERVICE_ALL_ACCESS));
    if (service.handle) {
        // An older installation: stopped, then pointed at this program.
        stopAndWait(service.handle);
        // Here a null argument means "leave as it is", so the account is spelled out; for
        // CreateServiceW below, a null account already means LocalSystem.
        if (!ChangeServiceConfigW(service.handle, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                  path.c_str(), nullptr, nullptr, nullptr, L"LocalSystem", nullptr, kDisplayName))
            return complain("ChangeServiceConfig");
    } else {
        service.handle = CreateServiceW(manager.handle, kName, kDisplayName, SERVICE_ALL_ACCESS,
                                        SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                        path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        if (!service.handle)
            return complain("CreateService");
    }
    SERVICE_DESCRIPTIONW description{kDescription};
    // The description is only for display, so its failure does not fail the installation.
    ChangeServiceConfig2W(service.handle, SERVICE_CONFIG_DESCRIPTION, &description);
    return start(service.handle) ? 0 : complain("StartService");
}

int uninstall()
{
    // No machine is left with a tunnel nobody can take down.
    if (const auto folder = servicefolder::open()) {
        // The names are gathered in full and the search closed before the first cleanup, so a
        // cleanup may change the folder. Its result is not looked at: one failure does not keep
        // the others from being tried.
        for (const std::string &name : raisedTunnels(*folder)) {
            tunnel::Request request;
            request.command = tunnel::Command::cleanup;
            request.name = name;
            servicecommands::run(*folder, request);
        }
    }
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.handle)
        return complain("OpenSCManager");
    ServiceHandle service(OpenServiceW(manager.handle, kName, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
    if (service.handle) {
        stopAndWait(service.handle);
        // A service already marked for deletion counts as deleted; Windows drops it once it has
        // stopped and its open handles are closed.
        if (!DeleteService(service.handle) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE)
            return complain("DeleteService");
    }
    // Reached also when there was no service to open, so a repeated removal still clears the
    // folder and answers 0.
    if (const auto folder = servicefolder::open())
        removeFolder(*folder);
    return 0;
}

} // namespace serviceinstall
