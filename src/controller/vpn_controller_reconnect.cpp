// Vpncontroller: protection that holds. A tunnel that is up is checked
// every few seconds and at once after a wake or a network change; a dead
// one is raised again without the user.
#include "controller/vpn_controller.h"

#include "api/agent_api.h"
#include "controller/user_messages.h"
#include "core/detached.h"
#include "core/devlog.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace {

// Trailing zeros are dropped: 1500 ms gives "1.5 s", 2000 ms gives "2 s".
QString secondsText(std::chrono::milliseconds pause)
{
    return QString::number(double(pause.count()) / 1000.0) + QStringLiteral(" s");
}
} // namespace

// Without an event source only the periodic check watches the tunnel. The reason given here ends
// up in the log line of a reconnect.
void Vpncontroller::followSystemEvents()
{
    if (!m_engines.events)
        return;
    connect(m_engines.events.get(), &SystemEvents::wokeUp, this,
            [this] { detached(this, &Vpncontroller::checkTunnel, QStringLiteral("the machine woke from sleep")); });
    connect(m_engines.events.get(), &SystemEvents::networkChanged, this,
            [this] { detached(this, &Vpncontroller::checkTunnel, QStringLiteral("the network changed")); });
}

// Records what a later reconnect needs, the host and its configuration, and starts the periodic
// check. raiseAgain calls it after each tunnel it brings back.
void Vpncontroller::tunnelIsUp(const QString &domain, const WireguardConfig &config)
{
    m_tunnelDomain = domain;
    m_tunnelConfig = config;
    m_tunnelWatch.raised(config);
    if (!m_healthCheck) {
        m_healthCheck = new QTimer(this);
        connect(m_healthCheck, &QTimer::timeout, this,
                [this] { detached(this, &Vpncontroller::checkTunnel, QStringLiteral("the periodic check")); });
    }
    // Starting a running timer begins its interval anew, so the next check comes a full interval
    // after this tunnel came up.
    m_healthCheck->start(m_tunnelWatch.timing().checkEvery);
}

// Looks whether the tunnel has gone silent and, if so, hands over to reconnect. Wake, network
// change and timer can all call it at nearly the same time; m_checkingTunnel lets one check
// through and drops the others.
QCoro::Task<void> Vpncontroller::checkTunnel(QString why)
{
    if (m_phase != ConnectionPhase::up || m_checkingTunnel || road() != Protocol::wireguard)
        co_return;
    m_checkingTunnel = true;
    // Remembered across the waits: if the number has moved when the probe returns, the finding
    // belongs to an earlier tunnel and is thrown away.
    const int run = m_reconnectRun;
    QPointer<Vpncontroller> self(this);
    const bool silent = co_await m_tunnelWatch.isSilent();
    if (!self)
        co_return;
    // The rules can vanish underneath (a firewall service's restart); they
    // go back at once, or the user hears that they are not there.
    if (m_killSwitchEnabled && !silent && m_phase == ConnectionPhase::up) {
        const Result<> kept = co_await m_engines.wireguard->keepKillSwitch();
        if (!self)
            co_return;
        if (!kept && !m_toldRulesMissing) {
            devlog::warn(lcConnection(), QStringLiteral("The kill switch's rules could not be put back: ") + kept.error());
            usermessage::show(usermessage::killSwitchNotHolding());
        }
        m_toldRulesMissing = !kept; // told once, until they hold again
    }
    // Cleared before reconnect, which may go on for many tries; meanwhile the phase keeps further
    // checks out.
    m_checkingTunnel = false;
    if (!silent || run != m_reconnectRun || m_phase != ConnectionPhase::up)
        co_return;
    co_await reconnect(m_tunnelWatch.silenceReason() + QStringLiteral(" (") + why + u')');
}

// The present host comes first, then the other hosts of the selected location, without empty names
// or duplicates. The list is never empty, which the modulo in reconnect depends on.
QStringList Vpncontroller::hostsForReconnect() const
{
    QStringList hosts{m_tunnelDomain};
    const MainServerList &locations = m_catalogue.serverResponse().servers;
    // The index may point outside the catalogue; then the present host is the only candidate.
    if (m_selectedServerIndex < 0 || m_selectedServerIndex >= locations.size())
        return hosts;
    for (const auto &group : locations.at(m_selectedServerIndex)->subServers)
        for (const auto &host : group.vpsGroup.servers)
            if (!host.domain.isEmpty() && !hosts.contains(host.domain))
                hosts << host.domain;
    return hosts;
}

// Tries host after host until one answers, the time runs out or the run is no longer wanted. Each
// run takes a new number, and a run that finds another number in m_reconnectRun after a wait gives
// way.
QCoro::Task<void> Vpncontroller::reconnect(QString why)
{
    if (m_phase == ConnectionPhase::reconnecting || !m_tunnelConfig)
        co_return;
    const int run = ++m_reconnectRun;
    // No periodic checks during the tries; tunnelIsUp starts the timer again once a host answers.
    if (m_healthCheck)
        m_healthCheck->stop();
    enterPhase(ConnectionPhase::reconnecting);
    devlog::write(lcConnection(), QStringLiteral("Reconnecting: ") + why);

    QPointer<Vpncontroller> self(this);
    // The pointer is tested first, because the other two conditions read members of a controller
    // that may be gone.
    auto stillWanted = [&] { return self && run == m_reconnectRun && m_phase == ConnectionPhase::reconnecting; };
    const tunnelwatch::Timing timing = m_tunnelWatch.timing();
    QElapsedTimer trying;
    trying.start();
    for (int attempt = 1;; ++attempt) {
        // Behind the kill switch the agents are out of reach: the tunnel's
        // own host comes back with the configuration it already gave.
        const QStringList hosts = m_killSwitchEnabled ? QStringList{m_tunnelDomain} : hostsForReconnect();
        // Goes round the list: with hosts A, B and C, tries 1 to 4 take A, B, C and A again. The
        // list is built anew for each try, so a changed catalogue or kill switch counts at once.
        const QString host = hosts.at((attempt - 1) % hosts.size());
        const Result<> raised = co_await raiseAgain(host);
        if (!self)
            co_return;
        if (run != m_reconnectRun) {
            // The user disconnected meanwhile: nothing raised here may stay.
            if (raised && m_phase == ConnectionPhase::idle)
                co_await m_engines.wireguard->stopVpn();
            co_return;
        }
        if (raised) {
            enterPhase(ConnectionPhase::up);
            devlog::write(lcConnection(), QStringLiteral("Connection restored to ") + host + QStringLiteral(" after ")
                                              + QString::number(attempt) + QStringLiteral(" tries"));
            co_return;
        }
        const std::chrono::milliseconds pause = tunnelwatch::pauseAfter(attempt, timing);
        // The coming pause is counted in, so no wait starts that would end past the limit. With a
        // limit of 60 s, 55 s spent and a pause of 10 s, it gives up now, since 65 is more than
        // 60.
        if (std::chrono::milliseconds(trying.elapsed()) + pause > timing.giveUpAfter) {
            devlog::warn(lcConnection(), QStringLiteral("Reconnect given up after ") + QString::number(attempt)
                                             + QStringLiteral(" tries: ") + raised.error());
            enterPhase(ConnectionPhase::lost);
            co_return;
        }
        devlog::write(lcConnection(), QStringLiteral("Reconnect try ") + QString::number(attempt) + QStringLiteral(" to ")
                                          + host + QStringLiteral(" failed: ") + raised.error()
                                          + QStringLiteral("; next try in ") + secondsText(pause));
        co_await QCoro::sleepFor(pause);
        if (!stillWanted())
            co_return;
    }
}

// One try at one host. Success needs more than a started tunnel: the host must also answer. After
// each wait the controller may be gone, so self is tested before any member is touched.
QCoro::Task<Result<>> Vpncontroller::raiseAgain(QString domain)
{
    // The caller looks at the outcome only while the controller lives.
    QPointer<Vpncontroller> self(this);
    const Result<> gone = failure(QStringLiteral("the client is closing"));
    std::optional<WireguardConfig> config;
    if (m_killSwitchEnabled) {
        // The rules stay; the new tunnel replaces the dead one under them.
        config = m_tunnelConfig;
    } else {
        // A dead tunnel would swallow the agent's traffic.
        co_await m_engines.wireguard->stopVpn();
        if (!self)
            co_return gone;
        const QString agentUrl = AgentApi::baseUrlFor(domain);
        // The agent must take the user before it is asked for a configuration.
        const bool provisioned = co_await registerUserInVPS(agentUrl);
        if (!self)
            co_return gone;
        if (!provisioned)
            co_return failure(QStringLiteral("the host's agent did not take the user"));
        Result<WireguardConfig> fetched = co_await m_wireguardRoad.configuration(agentUrl);
        if (!self)
            co_return gone;
        if (!fetched)
            co_return failure(fetched.error());
        config = std::move(*fetched);
    }
    // The waits above leave time for a disconnect; this is the last look before a tunnel is
    // started.
    if (m_phase != ConnectionPhase::reconnecting)
        co_return failure(QStringLiteral("stopped"));
    // The configuration is set on both roads: reconnect does not begin without m_tunnelConfig, and
    // a failed fetch has already returned.
    const Result<> started = co_await m_engines.wireguard->startVpn(domain, *config, wireguardTunnelId());
    if (!self)
        co_return gone;
    if (!started)
        co_return started;
    // The watch is told of the new tunnel before it is asked whether the host answers.
    m_tunnelWatch.raised(*config);
    const bool answers = co_await m_tunnelWatch.hostAnswers();
    if (!self)
        co_return gone;
    if (m_phase != ConnectionPhase::reconnecting)
        co_return success(); // the caller sees the user's disconnect
    if (!answers) {
        // Behind the kill switch the silent tunnel is left standing, for the next try to replace;
        // otherwise it is taken down.
        if (!m_killSwitchEnabled)
            co_await m_engines.wireguard->stopVpn();
        co_return failure(QStringLiteral("the host does not answer"));
    }
    tunnelIsUp(domain, *config);
    co_return success();
}
