// A stand-in for WireGuard for Windows' wireguard.exe and wg.exe, for the
// tunnel service tests: it installs and runs a real Windows service of its
// own under the name the real one uses, so the client's backend meets the
// real service control manager, and reads the configuration as the real
// one does today.
//   fake_wireguard /installtunnelservice PATH\NAME.conf.dpapi
//       installs "WireGuardTunnel$NAME" (this program, run as a service)
//       and starts it; fails when the file cannot be decrypted for NAME (or
//       a plain NAME.conf does not start with [Interface]), or a file named
//       "refuse" lies beside this program
//   fake_wireguard /tunnelservice NAME
//       the service itself: runs until it is told to stop
//   fake_wireguard show NAME latest-handshakes   (copied as wg.exe)
//       a peer that shook hands a few seconds ago while the tunnel's service
//       runs; wg's error and exit code 1 when it does not
#include <windows.h>
#include <dpapi.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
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

bool endsWith(const std::wstring &text, const std::wstring &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::wstring tunnelNameOf(const std::wstring &path)
{
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring file = slash == std::wstring::npos ? path : path.substr(slash + 1);
    for (const std::wstring suffix : {L".conf.dpapi", L".conf"}) {
        if (endsWith(file, suffix))
            return file.substr(0, file.size() - suffix.size());
    }
    return file;
}

bool told_to_refuse()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring marker(self);
    marker = marker.substr(0, marker.find_last_of(L"\\/") + 1) + L"refuse";
    return GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The file's configuration, as WireGuard for Windows reads NAME.conf.dpapi
// (encrypted for this account, described by the tunnel's name) and NAME.conf.
std::string configurationIn(const std::wstring &path, const std::wstring &name)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!endsWith(path, L".conf.dpapi"))
        return content;
    DATA_BLOB sealed{DWORD(content.size()), reinterpret_cast<BYTE *>(const_cast<char *>(content.data()))};
    DATA_BLOB plain{};
    wchar_t *description = nullptr;
    if (!CryptUnprotectData(&sealed, &description, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain))
        return {};
    const bool named = description && name == description;
    std::string out(reinterpret_cast<const char *>(plain.pbData), plain.cbData);
    LocalFree(plain.pbData);
    LocalFree(description);
    return named ? out : std::string();
}

int installAndStart(const std::wstring &configPath)
{
    const std::wstring tunnel = tunnelNameOf(configPath);
    std::istringstream config(configurationIn(configPath, tunnel));
    std::string firstLine;
    if (told_to_refuse() || !std::getline(config, firstLine) || firstLine != "[Interface]") {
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

int showHandshakes(const std::wstring &name)
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = manager ? OpenServiceW(manager, (L"WireGuardTunnel$" + name).c_str(), SERVICE_QUERY_STATUS)
                                : nullptr;
    SERVICE_STATUS status{};
    const bool running = service && QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING;
    if (service)
        CloseServiceHandle(service);
    if (manager)
        CloseServiceHandle(manager);
    if (!running) {
        std::fprintf(stderr, "Unable to access interface: The system cannot find the file specified.\n");
        return 1;
    }
    std::printf("xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\t%lld\n", (long long)std::time(nullptr) - 5);
    return 0;
}

int wmain(int argc, wchar_t **argv)
{
    if (argc == 4 && std::wstring(argv[1]) == L"show" && std::wstring(argv[3]) == L"latest-handshakes")
        return showHandshakes(argv[2]);
    if (argc == 3 && std::wstring(argv[1]) == L"/installtunnelservice")
        return installAndStart(argv[2]);
    if (argc == 3 && std::wstring(argv[1]) == L"/tunnelservice")
        return runService();
    std::fprintf(stderr, "usage: fake_wireguard /installtunnelservice FILE | /tunnelservice NAME | show NAME latest-handshakes\n");
    return 1;
}
