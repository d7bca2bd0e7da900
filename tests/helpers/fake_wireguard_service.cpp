// A stand-in for WireGuard for Windows' wireguard.exe, for the tunnel
// service tests: it installs and runs a real Windows service of its own
// under the name the real one uses, so the client's backend meets the real
// service control manager.
//   fake_wireguard /installtunnelservice PATH\NAME.conf
//       installs "WireGuardTunnel$NAME" (this program, run as a service)
//       and starts it; fails when the file does not start with [Interface]
//       or a file named "refuse" lies beside this program
//   fake_wireguard /tunnelservice NAME
//       the service itself: runs until it is told to stop
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
HANDLE g_stopEvent = nullptr;

void report(DWORD state)
{
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    SetServiceStatus(g_statusHandle, &status);
}

DWORD WINAPI onControl(DWORD control, DWORD, void *, void *)
{
    if (control == SERVICE_CONTROL_STOP) {
        report(SERVICE_STOP_PENDING);
        SetEvent(g_stopEvent);
    }
    return NO_ERROR;
}

void WINAPI serviceMain(DWORD argc, wchar_t **argv)
{
    g_statusHandle = RegisterServiceCtrlHandlerExW(argc > 0 ? argv[0] : L"", onControl, nullptr);
    if (!g_statusHandle)
        return;
    g_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    report(SERVICE_RUNNING);
    WaitForSingleObject(g_stopEvent, INFINITE);
    report(SERVICE_STOPPED);
}

int runService()
{
    wchar_t empty[] = L"";
    SERVICE_TABLE_ENTRYW table[] = {{empty, serviceMain}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherW(table) ? 0 : 1;
}

std::wstring tunnelNameOf(const std::wstring &path)
{
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring file = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = file.rfind(L".conf");
    return dot == std::wstring::npos ? file : file.substr(0, dot);
}

bool told_to_refuse()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring marker(self);
    marker = marker.substr(0, marker.find_last_of(L"\\/") + 1) + L"refuse";
    return GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int installAndStart(const std::wstring &configPath)
{
    std::ifstream config(configPath.c_str());
    std::string firstLine;
    if (told_to_refuse() || !config || !std::getline(config, firstLine)
        || firstLine != "[Interface]") {
        std::fprintf(stderr, "not a tunnel configuration\n");
        return 2;
    }
    const std::wstring name = L"WireGuardTunnel$" + tunnelNameOf(configPath);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring command = L"\"" + std::wstring(self) + L"\" /tunnelservice \"" + tunnelNameOf(configPath) + L"\"";

    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager)
        return 3;
    SC_HANDLE service = CreateServiceW(manager, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                       command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    const bool started = service && StartServiceW(service, 0, nullptr);
    if (service)
        CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return started ? 0 : 4;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc == 3 && std::wstring(argv[1]) == L"/installtunnelservice")
        return installAndStart(argv[2]);
    if (argc == 3 && std::wstring(argv[1]) == L"/tunnelservice")
        return runService();
    std::fprintf(stderr, "usage: fake_wireguard /installtunnelservice FILE | /tunnelservice NAME\n");
    return 1;
}
