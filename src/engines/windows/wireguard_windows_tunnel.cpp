#include "engines/windows/wireguard_windows_tunnel.h"

#include "core/devlog.h"
#include "engines/windows/tunnel_service_win32.h"
#include "tunnel_protocol/tunnel_request.h"

#include <QScopeGuard>

#include <winsock2.h>
#include <windows.h>
#include <netioapi.h>

QCoro::Task<Result<>> WireguardWindowsTunnel::initialize(QString interfaceName)
{
    // WireGuard for Windows names the tunnel after its file.
    if (!tunnel::plainInterfaceName(interfaceName.toStdString()))
        co_return failure(QStringLiteral("invalid interface name: ") + interfaceName);
    m_name = interfaceName;
    // A tunnel an earlier run left (a crash of the window) stays with the
    // service; it is shown as it is, and the power button takes it down.
    const std::optional<TunnelStatus> found = co_await m_service.status(m_name);
    if (!found) {
        devlog::warn(lcTunnel(), QStringLiteral("The Brontavia tunnel service does not answer"));
    } else {
        devlog::write(lcTunnel(), QStringLiteral("The Brontavia tunnel service answers: ")
                                      + (found->kept ? QStringLiteral("a tunnel of ours is there")
                                                     : QStringLiteral("no tunnel of ours")));
        if (found->link != TunnelStatus::Link::absent && found->kept)
            devlog::write(lcTunnel(), QStringLiteral("A tunnel left by an earlier run is up"));
        if (found->link != TunnelStatus::Link::absent)
            m_ours = found->kept;
        m_killSwitchHolding = found->kept && found->killSwitch;
        m_killSwitchAvailable = found->killSwitchAvailable;
        if (!m_killSwitchAvailable)
            devlog::warn(lcTunnel(), QStringLiteral("The tunnel service cannot hold a kill switch on this system"));
    }
    co_return success();
}

QCoro::Task<Result<>> WireguardWindowsTunnel::startVpn(QString serverAddress, WireguardConfig config, QString tunnelId)
{
    Q_UNUSED(serverAddress); // the peer's endpoint comes from the configuration
    Q_UNUSED(tunnelId);
    if (m_name.isEmpty())
        co_return failure(QStringLiteral("the WireGuard tunnel service is not initialised"));
    if (m_busy != Busy::None)
        co_return failure(QStringLiteral("the tunnel is busy"));
    m_busy = Busy::Starting;
    const auto idle = qScopeGuard([this] { m_busy = Busy::None; });
    const bool killSwitch = m_killSwitch;
    const Result<> raised = co_await m_service.up(m_name, config.toText().toUtf8(), killSwitch);
    if (raised) {
        m_ours = true;
        m_killSwitchHolding = killSwitch;
    } else { // the filters that held before a failed start still hold
        co_await learnKillSwitch();
    }
    co_return raised;
}

QCoro::Task<Result<>> WireguardWindowsTunnel::stopVpn()
{
    if (m_name.isEmpty())
        co_return failure(QStringLiteral("the WireGuard tunnel service is not initialised"));
    // Nothing is installed and no filter holds: nothing to ask the service for.
    if (wintunnel::queryTunnelService(m_name.toStdWString()) == wintunnel::ServiceState::Missing && !m_killSwitchHolding)
        co_return success();
    m_busy = Busy::Stopping;
    const auto idle = qScopeGuard([this] { m_busy = Busy::None; });
    const Result<> down = co_await m_service.down(m_name);
    if (down)
        m_killSwitchHolding = false;
    else
        co_await learnKillSwitch();
    co_return down;
}

QCoro::Task<Result<>> WireguardWindowsTunnel::stopForChange(QString nextAgent)
{
    if (!m_killSwitch || !m_killSwitchHolding)
        co_return co_await stopVpn();
    if (m_busy != Busy::None)
        co_return failure(QStringLiteral("the tunnel is busy"));
    m_busy = Busy::Stopping;
    const auto idle = qScopeGuard([this] { m_busy = Busy::None; });
    // The filters stay, letting out only the next host's agent.
    co_return co_await m_service.change(m_name, nextAgent);
}

QCoro::Task<Result<>> WireguardWindowsTunnel::applyKillSwitch(bool enabled)
{
    m_killSwitch = enabled;
    // A tunnel of ours that runs gets the filters now, otherwise the next
    // start brings them. Turning the switch off lifts them wherever they hold.
    const bool running = wintunnel::queryTunnelService(m_name.toStdWString()) == wintunnel::ServiceState::Running;
    const bool change = enabled ? running && m_ours.value_or(false) && !m_killSwitchHolding : m_killSwitchHolding;
    if (m_name.isEmpty() || !change)
        co_return success();
    const Result<> result = co_await m_service.setKillSwitch(m_name, enabled);
    if (result)
        m_killSwitchHolding = enabled;
    else
        co_await learnKillSwitch();
    co_return result;
}

QCoro::Task<Result<>> WireguardWindowsTunnel::keepKillSwitch()
{
    if (!m_killSwitch || !m_killSwitchHolding || m_busy != Busy::None)
        co_return success();
    const std::optional<TunnelStatus> now = co_await m_service.status(m_name);
    if (!now || now->killSwitch)
        co_return success();
    devlog::warn(lcTunnel(), QStringLiteral("The kill switch's filters were gone: putting them back"));
    const Result<> restored = co_await m_service.setKillSwitch(m_name, true);
    if (!restored)
        co_await learnKillSwitch();
    co_return restored;
}

QCoro::Task<> WireguardWindowsTunnel::learnKillSwitch()
{
    if (const std::optional<TunnelStatus> now = co_await m_service.status(m_name))
        m_killSwitchHolding = now->kept && now->killSwitch;
}

QCoro::Task<std::optional<WireguardStage>> WireguardWindowsTunnel::stage()
{
    if (m_busy == Busy::Starting)
        co_return WireguardStage::connecting;
    if (m_busy == Busy::Stopping)
        co_return WireguardStage::disconnecting;
    const wintunnel::ServiceState state = wintunnel::queryTunnelService(m_name.toStdWString());
    if (state == wintunnel::ServiceState::Missing || state == wintunnel::ServiceState::Stopped)
        m_ours.reset();
    // A tunnel gone while our filters still hold: connecting, so the power
    // button can lift them.
    if ((state == wintunnel::ServiceState::Missing || state == wintunnel::ServiceState::Stopped) && m_killSwitchHolding)
        co_return WireguardStage::connecting;
    switch (state) {
    case wintunnel::ServiceState::Running:
        // Another user's tunnel (raised in their session) is not this
        // window's to show as connected; the service says whose it is, once
        // for each tunnel that appears.
        if (!m_ours) {
            const std::optional<TunnelStatus> found = co_await m_service.status(m_name);
            if (!found)
                co_return std::nullopt;
            m_ours = found->kept;
        }
        co_return *m_ours ? WireguardStage::connected : WireguardStage::disconnected;
    case wintunnel::ServiceState::StartPending:
        co_return WireguardStage::connecting;
    case wintunnel::ServiceState::StopPending:
        co_return WireguardStage::disconnecting;
    case wintunnel::ServiceState::Error:
        co_return std::nullopt;
    default:
        co_return WireguardStage::disconnected;
    }
}

QCoro::Task<LastHandshake> WireguardWindowsTunnel::lastHandshake()
{
    if (m_name.isEmpty() || m_busy != Busy::None)
        co_return LastHandshake{};
    const std::optional<TunnelStatus> found = co_await m_service.status(m_name);
    co_return found ? found->handshake : LastHandshake{};
}

std::optional<TrafficCounters> WireguardWindowsTunnel::counters() const
{
    if (m_name.isEmpty())
        return std::nullopt;
    NET_LUID luid{};
    if (ConvertInterfaceAliasToLuid(reinterpret_cast<const wchar_t *>(m_name.utf16()), &luid) != NO_ERROR)
        return std::nullopt;
    MIB_IF_ROW2 row{};
    row.InterfaceLuid = luid;
    if (GetIfEntry2(&row) != NO_ERROR)
        return std::nullopt;
    return TrafficCounters{row.InOctets, row.OutOctets};
}
