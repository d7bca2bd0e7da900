// Connection: protection that holds. A tunnel that is up is checked
// every few seconds and at once after a wake or a network change; a dead
// one is raised again without the user.
#include "connection/connection.h"

#include "api/agent_api.h"
#include "core/detached.h"
#include "core/devlog.h"
#include "core/user_messages.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace {

QString secondsText(std::chrono::milliseconds pause)
{
    return QString::number(double(pause.count()) / 1000.0) + QStringLiteral(" s");
}
} // namespace

void Connection::followSystemEvents()
{
    if (!m_engines.events)
        return;
    connect(m_engines.events.get(), &SystemEvents::wokeUp, this,
            [this] { detached(this, &Connection::checkTunnel, QStringLiteral("the machine woke from sleep")); });
    connect(m_engines.events.get(), &SystemEvents::networkChanged, this,
            [this] { detached(this, &Connection::checkTunnel, QStringLiteral("the network changed")); });
}

void Connection::tunnelIsUp(const WireguardConfig &config)
{
    m_tunnelConfig = config;
    m_tunnelWatch.raised(config);
    // The system's news matters from the first tunnel on. Opening its
    // sources takes a few milliseconds: after the press is answered.
    if (m_engines.events && !m_engines.events->listening())
        QTimer::singleShot(0, m_engines.events.get(), &SystemEvents::listen);
    if (!m_healthCheck) {
        m_healthCheck = new QTimer(this);
        connect(m_healthCheck, &QTimer::timeout, this,
                [this] { detached(this, &Connection::checkTunnel, QStringLiteral("the periodic check")); });
    }
    m_healthCheck->start(m_tunnelWatch.timing().checkEvery);
}

QCoro::Task<void> Connection::checkTunnel(QString why)
{
    if (phase() != ConnectionPhase::up || m_checkingTunnel || !onOwnTunnel())
        co_return;
    m_checkingTunnel = true;
    const int run = m_reconnectRun;
    QPointer<Connection> self(this);
    const bool silent = co_await m_tunnelWatch.isSilent();
    if (!self)
        co_return;
    // The rules can vanish underneath (a firewall service's restart); they
    // go back at once, or the user hears that they are not there.
    if (m_killSwitchEnabled && !silent && phase() == ConnectionPhase::up) {
        const Result<> kept = co_await m_engines.wireguard->keepKillSwitch();
        if (!self)
            co_return;
        if (!kept && !m_toldRulesMissing) {
            devlog::warn(lcConnection(), QStringLiteral("The kill switch's rules could not be put back: ") + kept.error());
            usermessage::show(usermessage::killSwitchNotHolding());
        }
        m_toldRulesMissing = !kept; // told once, until they hold again
    }
    m_checkingTunnel = false;
    if (!silent || run != m_reconnectRun || phase() != ConnectionPhase::up)
        co_return;
    co_await reconnect(m_tunnelWatch.silenceReason() + QStringLiteral(" (") + why + u')');
}

QList<ChosenHost> Connection::hostsForReconnect() const
{
    // Behind the kill switch the agents are out of reach: the tunnel's own
    // host comes back with the configuration it already gave.
    if (m_killSwitchEnabled)
        return {m_host};
    return m_hosts.hostsFor(m_host);
}

QCoro::Task<void> Connection::reconnect(QString why)
{
    if (phase() == ConnectionPhase::reconnecting || !m_tunnelConfig)
        co_return;
    const int run = ++m_reconnectRun;
    if (m_healthCheck)
        m_healthCheck->stop();
    if (!step(ConnectionEvent::hostLost))
        co_return;
    devlog::write(lcConnection(), QStringLiteral("Reconnecting: ") + why);

    QPointer<Connection> self(this);
    auto stillWanted = [&] { return self && run == m_reconnectRun && phase() == ConnectionPhase::reconnecting; };
    const tunnelwatch::Timing timing = m_tunnelWatch.timing();
    QElapsedTimer trying;
    trying.start();
    for (int attempt = 1;; ++attempt) {
        const QList<ChosenHost> hosts = hostsForReconnect();
        const ChosenHost host = hosts.at((attempt - 1) % hosts.size());
        const Result<> raised = co_await raiseAgain(host);
        if (!self)
            co_return;
        if (run != m_reconnectRun) {
            // The user disconnected meanwhile: nothing raised here may stay.
            if (raised && phase() == ConnectionPhase::idle)
                co_await m_engines.wireguard->stopVpn();
            co_return;
        }
        if (raised) {
            setCurrentHost(host);
            step(ConnectionEvent::raised);
            devlog::write(lcConnection(), QStringLiteral("Connection restored to ") + host.domain + QStringLiteral(" after ")
                                              + QString::number(attempt) + QStringLiteral(" tries"));
            co_return;
        }
        const std::chrono::milliseconds pause = tunnelwatch::pauseAfter(attempt, timing);
        if (std::chrono::milliseconds(trying.elapsed()) + pause > timing.giveUpAfter) {
            devlog::warn(lcConnection(), QStringLiteral("Reconnect given up after ") + QString::number(attempt)
                                             + QStringLiteral(" tries: ") + raised.error());
            step(ConnectionEvent::gaveUp);
            co_return;
        }
        devlog::write(lcConnection(), QStringLiteral("Reconnect try ") + QString::number(attempt) + QStringLiteral(" to ")
                                          + host.domain + QStringLiteral(" failed: ") + raised.error()
                                          + QStringLiteral("; next try in ") + secondsText(pause));
        co_await QCoro::sleepFor(pause);
        if (!stillWanted())
            co_return;
    }
}

QCoro::Task<Result<>> Connection::raiseAgain(ChosenHost host)
{
    const QString &domain = host.domain;
    // The caller looks at the outcome only while the controller lives.
    QPointer<Connection> self(this);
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
        const bool provisioned = co_await m_provisioning.registerUserInVPS(agentUrl);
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
    if (phase() != ConnectionPhase::reconnecting)
        co_return failure(QStringLiteral("stopped"));
    const Result<> started = co_await m_engines.wireguard->startVpn(domain, *config, wireguardTunnelId());
    if (!self)
        co_return gone;
    if (!started)
        co_return started;
    m_tunnelWatch.raised(*config);
    const bool answers = co_await m_tunnelWatch.hostAnswers();
    if (!self)
        co_return gone;
    if (phase() != ConnectionPhase::reconnecting)
        co_return success(); // the caller sees the user's disconnect
    if (!answers) {
        if (!m_killSwitchEnabled)
            co_await m_engines.wireguard->stopVpn();
        co_return failure(QStringLiteral("the host does not answer"));
    }
    tunnelIsUp(*config);
    co_return success();
}
