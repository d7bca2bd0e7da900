/*
 * Reports a tunnel's state and traffic by asking Windows directly, not through the service's pipe.
 * The state comes from the service control manager and the byte counts from the network adapter,
 * both looked up by the current name() at each call.
 */
#include "engines/windows/wireguard_windows_tunnel.h"

#include "engines/windows/tunnel_service_win32.h"
#include "tunnel_protocol/tunnel_request.h"

#include <winsock2.h>
#include <windows.h>
#include <netioapi.h>

bool WireguardWindowsTunnel::acceptsName(const QString &name) const
{
    return tunnel::plainInterfaceName(name.toStdString());
}

ServiceTunnel::Presence WireguardWindowsTunnel::presence() const
{
    switch (wintunnel::queryTunnelService(name().toStdWString())) {
    case wintunnel::ServiceState::Running:
        return Presence::running;
    case wintunnel::ServiceState::StartPending:
        return Presence::starting;
    case wintunnel::ServiceState::StopPending:
        return Presence::stopping;
    case wintunnel::ServiceState::Stopped:
        return Presence::stopped;
    case wintunnel::ServiceState::Error:
        return Presence::unknown;
    // Takes in Missing and also Other, so a paused service counts as absent.
    default:
        return Presence::absent;
    }
}

std::optional<TrafficCounters> WireguardWindowsTunnel::counters() const
{
    if (name().isEmpty())
        return std::nullopt;
    NET_LUID luid{};
    // The adapter's alias is the tunnel's name; while no such adapter exists there are no
    // counters. The cast holds because wchar_t is 16 bits wide on Windows.
    if (ConvertInterfaceAliasToLuid(reinterpret_cast<const wchar_t *>(name().utf16()), &luid) != NO_ERROR)
        return std::nullopt;
    MIB_IF_ROW2 row{};
    row.InterfaceLuid = luid;
    if (GetIfEntry2(&row) != NO_ERROR)
        return std::nullopt;
    return TrafficCounters{row.InOctets, row.OutOctets};
}
