#include "engines/service_tunnel.h"

#include "core/devlog.h"

#include <QScopeGuard>

using namespace std::chrono_literals;

QCoro::Task<Result<>> ServiceTunnel::initialize(QString interfaceName)
{
    if (!acceptsName(interfaceName))
        co_return failure(QStringLiteral("invalid interface name: ") + interfaceName);
    m_name = interfaceName;
    // A tunnel an earlier run left (a crash, a kill) stays with the service;
    // it is shown as it is, and the power button takes it down. A service
    // that does not answer yet is told at the first connect.
    const std::optional<TunnelStatus> found = co_await m_service.status(m_name);
    if (!found) {
        devlog::warn(lcTunnel(), QStringLiteral("The Brontavia tunnel service does not answer"));
        co_return success();
    }
    devlog::write(lcTunnel(), QStringLiteral("The Brontavia tunnel service answers: ")
                                  + (found->kept ? QStringLiteral("a tunnel of ours is there")
                                                 : QStringLiteral("no tunnel of ours")));
    if (found->link != TunnelStatus::Link::absent) {
        m_ours = found->kept;
        devlog::write(lcTunnel(), found->kept ? QStringLiteral("A tunnel left by an earlier run is up")
                                              : QStringLiteral("The tunnel is up for another user of this computer"));
    }
    m_killSwitchHolding = found->kept && found->killSwitch;
    if (m_killSwitchHolding)
        devlog::write(lcTunnel(), QStringLiteral("The kill switch left by an earlier run holds"));
    m_killSwitchAvailable = found->killSwitchAvailable;
    if (!m_killSwitchAvailable)
        devlog::warn(lcTunnel(), QStringLiteral("The tunnel service cannot hold a kill switch on this system"));
    co_return success();
}

bool ServiceTunnel::hasTunnel() const
{
    const Presence now = presence();
    return now != Presence::absent && now != Presence::unknown;
}

QCoro::Task<Result<>> ServiceTunnel::startVpn(QString serverAddress, WireguardConfig config, QString tunnelId)
{
    Q_UNUSED(serverAddress); // the peer's endpoint comes from the configuration
    Q_UNUSED(tunnelId);
    if (m_name.isEmpty())
        co_return failure(QStringLiteral("the WireGuard tunnel service is not initialised"));
    if (m_busy != Busy::None)
        co_return failure(QStringLiteral("the tunnel is busy"));
    m_busy = Busy::Starting;
    const auto free = qScopeGuard([this] { m_busy = Busy::None; });
    const bool killSwitch = m_killSwitch;
    const Result<> up = co_await m_service.up(m_name, config.toText().toUtf8(), killSwitch, &m_startFailure);
    if (up) {
        m_ours = true;
        m_killSwitchHolding = killSwitch;
    } else { // the rules that held before a failed start still hold
        co_await learnKillSwitch();
    }
    co_return up;
}

QCoro::Task<Result<>> ServiceTunnel::stopVpn()
{
    if (m_name.isEmpty())
        co_return failure(QStringLiteral("the WireGuard tunnel service is not initialised"));
    // Nothing of ours is up and no rule holds: nothing is asked.
    if ((!hasTunnel() || m_ours == false) && !m_killSwitchHolding)
        co_return success();
    m_busy = Busy::Stopping;
    const auto free = qScopeGuard([this] { m_busy = Busy::None; });
    const Result<> down = co_await m_service.down(m_name);
    if (down) {
        m_ours = false;
        m_killSwitchHolding = false;
    } else {
        co_await learnKillSwitch();
    }
    co_return down;
}

QCoro::Task<Result<>> ServiceTunnel::stopForChange(QString nextAgent)
{
    if (!m_killSwitch || !m_killSwitchHolding)
        co_return co_await stopVpn();
    if (m_busy != Busy::None)
        co_return failure(QStringLiteral("the tunnel is busy"));
    m_busy = Busy::Stopping;
    const auto free = qScopeGuard([this] { m_busy = Busy::None; });
    // The rules stay, letting out only the next host's agent.
    co_return co_await m_service.change(m_name, nextAgent);
}

QCoro::Task<Result<>> ServiceTunnel::applyKillSwitch(bool enabled)
{
    m_killSwitch = enabled;
    // A tunnel of ours that is there gets the rules now, otherwise the next
    // start brings them. Turning the switch off lifts them wherever they hold.
    const Presence now = presence();
    const bool raised = now == Presence::running || now == Presence::starting;
    const bool change = enabled ? raised && m_ours.value_or(false) && !m_killSwitchHolding : m_killSwitchHolding;
    if (m_name.isEmpty() || !change)
        co_return success();
    const Result<> result = co_await m_service.setKillSwitch(m_name, enabled);
    if (result)
        m_killSwitchHolding = enabled;
    else
        co_await learnKillSwitch();
    co_return result;
}

QCoro::Task<std::optional<WireguardStage>> ServiceTunnel::stage()
{
    if (m_busy == Busy::Starting)
        co_return WireguardStage::connecting;
    if (m_busy == Busy::Stopping)
        co_return WireguardStage::disconnecting;
    const Presence now = presence();
    switch (now) {
    case Presence::unknown:
        co_return std::nullopt;
    case Presence::stopping:
        co_return WireguardStage::disconnecting;
    case Presence::absent:
    case Presence::stopped:
        m_ours.reset();
        // A dropped tunnel whose rules still block traffic: connecting, so
        // the power button can lift them.
        co_return m_killSwitchHolding ? WireguardStage::connecting : WireguardStage::disconnected;
    case Presence::starting:
    case Presence::running:
        break;
    }
    // Whose a tunnel is, the service says once for each tunnel that appears.
    if (!m_ours) {
        const std::optional<TunnelStatus> found = co_await m_service.status(m_name);
        if (!found)
            co_return std::nullopt;
        m_ours = found->kept;
    }
    if (!*m_ours)
        co_return m_killSwitchHolding ? WireguardStage::connecting : WireguardStage::disconnected;
    co_return now == Presence::running ? WireguardStage::connected : WireguardStage::connecting;
}

QCoro::Task<LastHandshake> ServiceTunnel::lastHandshake()
{
    if (m_name.isEmpty() || m_busy != Busy::None || !hasTunnel())
        co_return LastHandshake{};
    m_serviceStatus = co_await m_service.status(m_name);
    m_serviceStatusAge.start();
    co_return m_serviceStatus ? m_serviceStatus->handshake : LastHandshake{};
}

QCoro::Task<> ServiceTunnel::learnKillSwitch()
{
    if (const std::optional<TunnelStatus> now = co_await m_service.status(m_name))
        m_killSwitchHolding = now->kept && now->killSwitch;
}

QCoro::Task<Result<>> ServiceTunnel::keepKillSwitch()
{
    if (!m_killSwitch || !m_killSwitchHolding || m_busy != Busy::None)
        co_return success();
    // The service puts rules back itself the moment they go; this asks it
    // again where its word is older than a few seconds.
    const auto fresh = [this] {
        return m_serviceStatus && m_serviceStatusAge.isValid()
            && std::chrono::milliseconds(m_serviceStatusAge.elapsed()) < 5s;
    };
    if (!fresh()) {
        m_serviceStatus = co_await m_service.status(m_name);
        m_serviceStatusAge.start();
    }
    if (!fresh() || m_serviceStatus->killSwitch)
        co_return success();
    devlog::warn(lcTunnel(), QStringLiteral("The kill switch's rules were gone: putting them back"));
    m_serviceStatus.reset();
    const Result<> restored = co_await m_service.setKillSwitch(m_name, true);
    if (!restored)
        co_await learnKillSwitch();
    co_return restored;
}

QCoro::Task<std::optional<TunnelProtection>> ServiceTunnel::protection()
{
    const std::optional<TunnelStatus> now = co_await m_service.status(m_name);
    co_return now ? std::optional(now->protection) : std::nullopt;
}

QCoro::Task<Result<>> ServiceTunnel::applyProtection(ProtectionSetting setting, bool on)
{
    co_return co_await m_service.setProtection(m_name, setting, on);
}

QCoro::Task<Result<>> ServiceTunnel::handHosts(QStringList agents)
{
    co_return co_await m_service.setHosts(m_name, agents);
}
