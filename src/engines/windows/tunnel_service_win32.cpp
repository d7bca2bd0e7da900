#include "tunnel_service_win32.h"

#include <windows.h>

namespace wintunnel {
namespace {

struct ServiceHandle {
    SC_HANDLE handle = nullptr;
    explicit ServiceHandle(SC_HANDLE h) : handle(h) {}
    ~ServiceHandle()
    {
        if (handle)
            CloseServiceHandle(handle);
    }
    ServiceHandle(const ServiceHandle &) = delete;
    ServiceHandle &operator=(const ServiceHandle &) = delete;
};

std::wstring lastErrorText(const wchar_t *what)
{
    return std::wstring(what) + L" failed with error " + std::to_wstring(GetLastError());
}

} // namespace

std::wstring tunnelServiceName(const std::wstring &interfaceName)
{
    return L"WireGuardTunnel$" + interfaceName;
}

ServiceState queryTunnelService(const std::wstring &interfaceName)
{
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.handle)
        return ServiceState::Error;
    ServiceHandle service(OpenServiceW(manager.handle, tunnelServiceName(interfaceName).c_str(), SERVICE_QUERY_STATUS));
    if (!service.handle)
        return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? ServiceState::Missing : ServiceState::Error;
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service.handle, &status))
        return ServiceState::Error;
    switch (status.dwCurrentState) {
    case SERVICE_STOPPED:
        return ServiceState::Stopped;
    case SERVICE_START_PENDING:
        return ServiceState::StartPending;
    case SERVICE_STOP_PENDING:
        return ServiceState::StopPending;
    case SERVICE_RUNNING:
        return ServiceState::Running;
    default:
        return ServiceState::Other;
    }
}

bool requestStop(const std::wstring &interfaceName, std::wstring *error)
{
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.handle) {
        *error = lastErrorText(L"OpenSCManager");
        return false;
    }
    ServiceHandle service(OpenServiceW(manager.handle, tunnelServiceName(interfaceName).c_str(), SERVICE_STOP));
    if (!service.handle)
        return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST;
    SERVICE_STATUS status{};
    if (!ControlService(service.handle, SERVICE_CONTROL_STOP, &status) && GetLastError() != ERROR_SERVICE_NOT_ACTIVE) {
        *error = lastErrorText(L"ControlService");
        return false;
    }
    return true;
}

bool deleteTunnelService(const std::wstring &interfaceName, std::wstring *error)
{
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.handle) {
        *error = lastErrorText(L"OpenSCManager");
        return false;
    }
    ServiceHandle service(OpenServiceW(manager.handle, tunnelServiceName(interfaceName).c_str(), DELETE));
    if (!service.handle)
        return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST;
    if (!DeleteService(service.handle) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE) {
        *error = lastErrorText(L"DeleteService");
        return false;
    }
    return true;
}

} // namespace wintunnel
