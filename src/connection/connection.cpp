// Connection: its phase, its host, its roads and the location change.
#include "connection/connection.h"

#include "api/agent_api.h"
#include "core/detached.h"
#include "core/devlog.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <utility>

using namespace std::chrono_literals;

// One way of raising a tunnel: what the power button, a location change,
// logout and the stage poll do on it. A connect picks its road once; all
// that follows goes the same road.
struct Connection::Road {
    QCoro::Task<bool> (Connection::*toggle)();
    QCoro::Task<void> (Connection::*connect)(QString domain, QString agentAddress);
    // Takes the tunnel down for a change, without the user's disconnect.
    QCoro::Task<Result<>> (Connection::*stop)();
    QCoro::Task<void> (Connection::*disconnect)();
    QCoro::Task<void> (Connection::*listen)();
    // Our own WireGuard tunnel: watched for a dead host, changed behind
    // the kill switch.
    bool ownTunnel;
};

const Connection::Road &Connection::roadFor(Protocol protocol)
{
    static const Road wireguard{&Connection::toggleWireguard, &Connection::connectWireguard,
                                &Connection::stopWireguard,   &Connection::disconnectWireguard,
                                &Connection::listenWireguardStatus, true};
    static const Road ikeav2{&Connection::toggleIkeav2, &Connection::connectIkeav2To, &Connection::stopIkeav2,
                             &Connection::disconnectIkeav2, &Connection::listenIkeav2Status, false};
    return protocol == Protocol::ikev2 ? ikeav2 : wireguard;
}

void Connection::takeRoad(Protocol protocol)
{
    // OpenVPN raises nothing here: its connect takes the WireGuard road.
    m_road = protocol == Protocol::ikev2 ? Protocol::ikev2 : Protocol::wireguard;
}

bool Connection::onOwnTunnel() const
{
    return roadTaken().ownTunnel;
}

Connection::Connection(Store &store, AgentApi &agent, const HostSource &hosts, VpnEngines engines, HostChooser chooser,
                       QObject *parent)
    : QObject(parent),
      m_store(store),
      m_hosts(hosts),
      m_engines(std::move(engines)),
      m_ovpnEngine(std::move(m_engines.openVpn)),
      m_ikev2Engine(store, *m_engines.hostChannel),
      m_provisioning(store, agent),
      m_wireguardRoad(store, agent, m_provisioning),
      m_tunnelWatch(*m_engines.wireguard, m_engines.echo),
      m_chooseHost(std::move(chooser))
{
    followSystemEvents();
}

Connection::~Connection() = default;

bool Connection::handle(ConnectionEvent event)
{
    const std::optional<ConnectionPhase> next = nextPhase(m_phase, event);
    if (!next) {
        devlog::warn(lcConnection(), QStringLiteral("Connection: \"") + eventName(event) + QStringLiteral("\" refused while ")
                                         + phaseName(m_phase));
        return false;
    }
    if (*next == m_phase)
        return true;
    const ConnectionView before = viewOf(m_phase);
    const ConnectionView after = viewOf(*next);
    m_phase = *next;
    emit phaseChanged();
    // The request before the status: a listener that sees a dropped tunnel
    // already knows whether the user asked for the drop.
    if (before.isConnecting != after.isConnecting)
        emit isConnectingChanged();
    if (before.connectRequested != after.connectRequested)
        emit connectRequestedChanged();
    if (before.status != after.status)
        emit connectionStatusChanged();
    return true;
}

void Connection::setCurrentHost(const ChosenHost &host)
{
    if (host == m_host)
        return;
    m_host = host;
    emit currentHostChanged();
}

std::optional<ChosenHost> Connection::chooseHost()
{
    m_chosen = m_chooseHost();
    return m_chosen;
}

QString Connection::drawnDomain()
{
    const std::optional<ChosenHost> host = chooseHost();
    return host ? host->domain : QString();
}

ChosenHost Connection::takeChosenHost(const QString &domain)
{
    const std::optional<ChosenHost> chosen = std::exchange(m_chosen, std::nullopt);
    return chosen && chosen->domain == domain ? *chosen : m_hosts.hostNamed(domain);
}

// --- the power button and the location change -------------------------------

QCoro::Task<bool> Connection::toggle(Protocol protocol)
{
    // A connect takes the protocol's road; a disconnect the road its tunnel
    // was raised on.
    if (isDown(phase()))
        takeRoad(protocol);
    return (this->*roadTaken().toggle)();
}

QCoro::Task<void> Connection::disconnect()
{
    return (this->*roadTaken().disconnect)();
}

QCoro::Task<bool> Connection::change(Protocol protocol)
{
    if (onOwnTunnel() && m_killSwitchEnabled)
        co_return co_await changeBehindKillSwitch();
    co_await switchPlace(protocol);
    co_return true;
}

QCoro::Task<void> Connection::switchPlace(Protocol protocol)
{
    devlog::write(lcConnection(), QStringLiteral("Disconnecting VPN before changing server"));
    endTunnelTasks();
    if (!step(ConnectionEvent::changeAsked))
        co_return;
    QPointer<Connection> self(this);
    const Result<> stopped = co_await (this->*roadTaken().stop)();
    if (!self || phase() != ConnectionPhase::switching)
        co_return; // the user disconnected meanwhile
    if (!stopped)
        devlog::warn(lcTunnel(), QStringLiteral("Error disconnecting before the change: ") + stopped.error());
    // The place selected now: a later pick during the wait counts.
    takeRoad(protocol);
    co_await (this->*roadTaken().connect)(drawnDomain(), QString());
}

QCoro::Task<bool> Connection::changeBehindKillSwitch()
{
    const std::optional<ChosenHost> next = chooseHost();
    if (!next || next->address.isEmpty()) {
        // Behind the rules no name resolves: without an address the change
        // would end blocked. The tunnel stays where it is, and so does what
        // Home and the tray show.
        devlog::warn(lcConnection(), QStringLiteral("No address for the next host: staying on the current server"));
        co_return false;
    }
    const QString literal = next->address.contains(u':') ? u'[' + next->address + u']' : next->address;
    const int agentPort = QUrl(AgentApi::baseUrlFor(literal)).port();
    devlog::write(lcConnection(), QStringLiteral("Changing server behind the kill switch"));
    endTunnelTasks();
    if (!step(ConnectionEvent::changeAsked))
        co_return true;
    QPointer<Connection> self(this);
    const Result<> stopped =
        co_await m_engines.wireguard->stopForChange(literal + u':' + QString::number(agentPort));
    if (!self || phase() != ConnectionPhase::switching)
        co_return true; // the user disconnected meanwhile
    if (!stopped) {
        // Nothing was changed: the old tunnel is left to the status poll.
        devlog::warn(lcTunnel(), QStringLiteral("Error changing server: ") + stopped.error());
        step(ConnectionEvent::failed);
        co_return true;
    }
    co_await connectWireguard(next->domain, literal);
    co_return true;
}

void Connection::endTunnelTasks()
{
    ++m_reconnectRun; // ends any tries to the old host
    m_tunnelConfig.reset();
    if (m_healthCheck)
        m_healthCheck->stop();
}

// --- the stage poll -----------------------------------------------------------

void Connection::startGettingStage()
{
    if (m_stagePoll)
        return;
    m_stagePoll = new QTimer(this);
    m_stagePoll->setInterval(1s);
    connect(m_stagePoll, &QTimer::timeout, this, [this] { detached(this, roadTaken().listen); });
    m_stagePoll->start();
    // The settings the service keeps, and whether it blocks.
    m_protectionPoll = new QTimer(this);
    m_protectionPoll->setInterval(2s);
    connect(m_protectionPoll, &QTimer::timeout, this, [this] { detached(this, &Connection::readProtection); });
    m_protectionPoll->start();
    detached(this, &Connection::readProtection);
}

// --- the status log ------------------------------------------------------------

void Connection::startStatusMonitoring()
{
    delete m_statusTimer;
    m_statusTimer = new QTimer(this);
    m_statusTimer->setInterval(10s);
    connect(m_statusTimer, &QTimer::timeout, this, [this] { detached(this, &Connection::checkConnectionStatus); });
    m_statusTimer->start();
}

void Connection::stopStatusMonitoring()
{
    delete m_statusTimer;
    m_statusTimer = nullptr;
}

bool Connection::isStatusMonitoringActive() const
{
    return m_statusTimer && m_statusTimer->isActive();
}

QCoro::Task<void> Connection::checkConnectionStatus()
{
    if (phase() == ConnectionPhase::up)
        devlog::write(lcConnection(), QStringLiteral("Connection status: ") + toText(connectionStatus()));
    co_return;
}
