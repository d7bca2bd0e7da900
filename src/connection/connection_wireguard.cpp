// Connection: the WireGuard road's phases. Every failure ends in idle
// with a line in the developer log; only a missing WireGuard for Windows,
// which the user can mend, is also told.
#include "connection/connection.h"

#include "api/agent_api.h"
#include "core/connect_trace.h"
#include "core/detached.h"
#include "core/devlog.h"
#include "core/observable.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "core/user_messages.h"
#include "engines/server_address.h"
#include "models/connect_time.h"
#include "tunnel_protocol/tunnel_request.h"

#include <QTimer>

namespace {

// What the user is told of a start the tunnel service refused, by the
// kind of its refusal.
UserMessage messageForRefusedStart(tunnel::Outcome kind)
{
    switch (kind) {
    case tunnel::Outcome::wireguardMissing:
        return usermessage::wireguardMissing();
    case tunnel::Outcome::notRunning:
        return usermessage::tunnelServiceNotRunning();
    case tunnel::Outcome::anotherUsersTunnel:
        return usermessage::anotherUserConnected();
    case tunnel::Outcome::refused:
    case tunnel::Outcome::notAllowed:
    case tunnel::Outcome::askerUnknown:
    case tunnel::Outcome::notOurs:
        return usermessage::tunnelNotAllowed();
    default:
        return usermessage::tunnelNotRaised();
    }
}

const QString kInterfaceName = QStringLiteral("Brontavia");
} // namespace

QCoro::Task<void> Connection::initWireguard()
{
    devlog::write(lcTunnel(), QStringLiteral("Initializing WireGuard"));
    const Result<> result = co_await m_engines.wireguard->initialize(kInterfaceName);
    if (!result) {
        devlog::warn(lcTunnel(), QStringLiteral("Error initializing WireGuard: ") + result.error());
        co_return;
    }
    devlog::write(lcTunnel(), QStringLiteral("WireGuard initialized for Android/Windows"));
    assignAndNotify(m_killSwitchAvailable, m_engines.wireguard->killSwitchAvailable(), this,
                    &Connection::killSwitchAvailableChanged);
}

QCoro::Task<bool> Connection::toggleWireguard()
{
    const QString domain = drawnDomain();
    devlog::write(lcConnection(), QStringLiteral("Selected server domain for WireGuard: ") + domain);
    if (isUnderWay(phase())) {
        devlog::write(lcConnection(), QStringLiteral("Disconnecting WireGuard VPN"));
        co_await disconnectWireguard();
        co_await m_store.remove(QString(keys::connectTime));
        co_return false;
    }
    if (!isDown(phase()))
        co_return false;
    devlog::write(lcConnection(), QStringLiteral("Connecting WireGuard VPN"));
    co_await connectWireguard(domain);
    co_return true;
}

QCoro::Task<Result<>> Connection::stopWireguard()
{
    return m_engines.wireguard->stopVpn();
}

void Connection::writeConnectTime()
{
    detached(&m_store, &Store::write, QString(keys::connectTime), toStd(connectTimeText(QDateTime::currentDateTime())));
}

void Connection::failWireguardConnect(const QString &error)
{
    step(ConnectionEvent::failed);
    devlog::warn(lcTunnel(), QStringLiteral("Error connecting WireGuard: ") + error);
}

QCoro::Task<void> Connection::connectWireguard(QString domain, QString agentAddress)
{
    devlog::write(lcTunnel(), QStringLiteral("Connecting to WireGuard VPN at ") + domain);
    if (!step(ConnectionEvent::connectAsked))
        co_return;
    setCurrentHost(takeChosenHost(domain));
    writeConnectTime();
    connecttrace::mark("connect asked");

    // The domain goes into URLs, a file and a process's arguments.
    if (!isAcceptableServerDomain(domain)) {
        failWireguardConnect(QStringLiteral("Exception: not a valid server address: \"") + domain + u'"');
        co_return;
    }
    const QString agentUrl = AgentApi::baseUrlFor(agentAddress.isEmpty() ? domain : agentAddress);

    if (!co_await m_provisioning.registerUserInVPS(agentUrl)) {
        devlog::warn(lcTunnel(), QStringLiteral("Failed to register user in VPS"));
        step(ConnectionEvent::failed);
        usermessage::show(usermessage::serverGaveNoTunnel());
        co_return;
    }

    connecttrace::mark("user registered");
    Result<WireguardConfig> config = co_await m_wireguardRoad.configuration(agentUrl);
    connecttrace::mark("configuration ready");
    if (phase() != ConnectionPhase::fetching)
        co_return; // a disconnect or a change came while the configuration was fetched
    if (!config) {
        failWireguardConnect(config.error());
        usermessage::show(usermessage::serverGaveNoTunnel());
        co_return;
    }
    // The host's endpoint given by its name becomes the address the agent
    // was reached at: the kill switch lets no name lookup out.
    if (!agentAddress.isEmpty())
        config->pinEndpointHost(domain, agentAddress);

    step(ConnectionEvent::configured);
    connecttrace::mark("tunnel asked");
    m_raisingWireguard = true;
    const Result<> started = co_await m_engines.wireguard->startVpn(domain, *config, wireguardTunnelId());
    m_raisingWireguard = false;
    connecttrace::mark("tunnel raised (service)");
    if (!started) {
        usermessage::show(messageForRefusedStart(m_engines.wireguard->startFailure()));
        failWireguardConnect(started.error());
        co_return;
    }
    if (phase() == ConnectionPhase::idle || phase() == ConnectionPhase::stopping) {
        // The user disconnected while it was raised: nothing of it may stay.
        co_await m_engines.wireguard->stopVpn();
        co_return;
    }
    if (phase() != ConnectionPhase::starting)
        co_return; // a change came meanwhile, and raises its own
    tunnelIsUp(*config);
    step(ConnectionEvent::raised);
    connecttrace::mark("connected");
    devlog::write(lcTunnel(), QStringLiteral("WireGuard VPN connected successfully"));
}

QCoro::Task<QString> Connection::getSelectedWireguardVpnConfig(QString baseUrl)
{
    const Result<WireguardConfig> config = co_await m_wireguardRoad.configuration(baseUrl);
    co_return config ? config->toText() : QString();
}

QCoro::Task<void> Connection::disconnectWireguard()
{
    endTunnelTasks(); // the user's disconnect ends any tries, and nothing of this tunnel is raised again
    step(ConnectionEvent::disconnectAsked);
    const Result<> stopped = co_await m_engines.wireguard->stopVpn();
    step(ConnectionEvent::stopped);
    if (!stopped) {
        devlog::warn(lcTunnel(), QStringLiteral("Error disconnecting WireGuard: ") + stopped.error());
        co_return;
    }
    devlog::write(lcTunnel(), QStringLiteral("WireGuard VPN disconnected successfully"));
}

// The stage poll: the tunnel service's word, except while our own work is
// under way (a connect, a reconnect, a change, a disconnect), which reports
// its own outcome. A tunnel the service reported coming up by itself is
// starting too, and is followed until it is up or gone.
QCoro::Task<void> Connection::listenWireguardStatus()
{
    auto ownWork = [this] {
        const ConnectionPhase now = phase();
        return now == ConnectionPhase::fetching || (now == ConnectionPhase::starting && m_raisingWireguard)
            || now == ConnectionPhase::reconnecting || now == ConnectionPhase::switching
            || now == ConnectionPhase::stopping;
    };
    if (ownWork())
        co_return;
    const std::optional<WireguardStage> stage = co_await m_engines.wireguard->stage();
    if (ownWork())
        co_return; // our own work began while the service answered
    const ConnectionEvent report = serviceReport(statusOf(stage));
    // A tunnel that went away underneath (down, or only its kill switch
    // left) is raised again.
    const bool wentDown = report == ConnectionEvent::serviceDown || report == ConnectionEvent::serviceStarting;
    if (phase() == ConnectionPhase::up && wentDown && m_tunnelConfig) {
        detached(this, &Connection::reconnect, QStringLiteral("the tunnel went down without a disconnect"));
        co_return;
    }
    step(report);
}
