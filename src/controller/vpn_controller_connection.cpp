// Vpncontroller: the power button, the location change, the host choice
// and the latency probes.
#include "controller/vpn_controller.h"

#include "controller/user_messages.h"
#include "core/detached.h"
#include "core/devlog.h"
#include "core/store.h"
#include "core/store_keys.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QUrl>

#include <utility>

using namespace std::chrono_literals;

namespace {
constexpr int kNoMeasurement = 999;
}

QCoro::Task<void> Vpncontroller::toggleVpn()
{
    // A connect takes the protocol's road; a disconnect the road its tunnel
    // was raised on.
    if (isDown(phase()))
        takeTheProtocolsRoad();
    if (road() == Protocol::ikev2) {
        if (isUnderWay(phase())) {
            co_await disconnectIkeav2();
            co_await m_store.remove(QString(keys::connectTime));
        } else if (isDown(phase())) {
            const QString domain = getRandomServerDomain();
            devlog::write(lcConnection(), QStringLiteral("Selected server domain for IKEv2: ") + domain);
            co_await connectIkeav2(domain);
            detached(this, &Vpncontroller::pingAllServers);
        }
        co_return;
    }

    const QString domain = getRandomServerDomain();
    devlog::write(lcConnection(), QStringLiteral("Selected server domain for WireGuard: ") + domain);
    if (isUnderWay(phase())) {
        devlog::write(lcConnection(), QStringLiteral("Disconnecting WireGuard VPN"));
        co_await disconnectWireguard();
        co_await m_store.remove(QString(keys::connectTime));
    } else if (isDown(phase())) {
        devlog::write(lcConnection(), QStringLiteral("Connecting WireGuard VPN"));
        co_await connectWireguard(domain);
        detached(this, &Vpncontroller::pingAllServers);
    }
}

void Vpncontroller::takeTheProtocolsRoad()
{
    m_road = m_protocol == Protocol::ikev2 ? Protocol::ikev2 : Protocol::wireguard;
}

QCoro::Task<void> Vpncontroller::connectTo(QString domain)
{
    if (road() == Protocol::ikev2)
        co_await connectIkeav2(domain);
    else
        co_await connectWireguard(domain);
}

QCoro::Task<void> Vpncontroller::changeCountry(int index)
{
    setTabIndex(0);
    const int previousLocation = m_selectedServerIndex;
    const int previousSubLocation = m_selectedSubServerIndex;
    setSelectedSubServerIndex(0);
    setSelectedServerIndex(index);
    co_await m_store.write(QString(keys::selectedServer), index);
    co_await m_store.write(QString(keys::selectedSubServer), 0);
    // The wait outlives nothing else: a controller gone meanwhile (the end
    // of the process) ends the change here.
    QPointer<Vpncontroller> self(this);
    co_await QCoro::sleepFor(700ms);
    if (!self)
        co_return;
    if (phase() == ConnectionPhase::switching) {
        // The change under way goes on to this place when it is done.
        devlog::write(lcConnection(), QStringLiteral("A change is under way: the new place is queued"));
        m_queuedChange = index;
        co_return;
    }
    if (!isUnderWay(phase())) {
        co_await toggleVpn();
        co_return;
    }
    if (road() == Protocol::wireguard && m_killSwitchEnabled) {
        if (!co_await changeBehindKillSwitch())
            co_await keepShowingTheTunnelsPlace(index, previousLocation, previousSubLocation);
    } else {
        co_await switchPlace();
    }
    if (!self)
        co_return;
    // A place picked while the change was under way, and not reached by it
    // (behind the kill switch the next host is drawn before the old tunnel
    // goes), is the next change.
    const std::optional<int> queued = std::exchange(m_queuedChange, std::nullopt);
    if (queued && phase() == ConnectionPhase::up && m_connection.currentHost().location != *queued)
        co_await changeCountry(*queued);
}

QCoro::Task<void> Vpncontroller::switchPlace()
{
    devlog::write(lcConnection(), QStringLiteral("Disconnecting VPN before changing server"));
    endTunnelTasks();
    if (!step(ConnectionEvent::changeAsked))
        co_return;
    QPointer<Vpncontroller> self(this);
    const Result<> stopped =
        road() == Protocol::ikev2 ? co_await m_ikev2Engine.disconnect() : co_await m_engines.wireguard->stopVpn();
    if (!self || phase() != ConnectionPhase::switching)
        co_return; // the user disconnected meanwhile
    if (!stopped)
        devlog::warn(lcTunnel(), QStringLiteral("Error disconnecting before the change: ") + stopped.error());
    // The place selected now: a later pick during the wait counts.
    takeTheProtocolsRoad();
    co_await connectTo(getRandomServerDomain());
}

QCoro::Task<void> Vpncontroller::keepShowingTheTunnelsPlace(int wanted, int previousLocation, int previousSubLocation)
{
    const MainServerList &locations = m_catalogue.serverResponse().servers;
    const auto nameOf = [&](int i) { return i >= 0 && i < locations.size() ? locations.at(i)->name : QString(); };
    usermessage::show(usermessage::changeUnreachable(nameOf(wanted), nameOf(previousLocation)));
    setSelectedServerIndex(previousLocation);
    setSelectedSubServerIndex(previousSubLocation);
    co_await m_store.write(QString(keys::selectedServer), previousLocation);
    co_await m_store.write(QString(keys::selectedSubServer), previousSubLocation);
}

QCoro::Task<bool> Vpncontroller::changeBehindKillSwitch()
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
    QPointer<Vpncontroller> self(this);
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

void Vpncontroller::endTunnelTasks()
{
    ++m_reconnectRun; // ends any tries to the old host
    m_tunnelConfig.reset();
    if (m_healthCheck)
        m_healthCheck->stop();
}

void Vpncontroller::chooseLocation(qint64 id)
{
    const MainServerList &servers = m_catalogue.serverResponse().servers;
    for (int i = 0; i < servers.size(); ++i) {
        if (servers.at(i)->id == id) {
            detached(this, &Vpncontroller::changeCountry, i);
            return;
        }
    }
    setTabIndex(1);
}

QString Vpncontroller::getRandomServerDomain()
{
    const std::optional<ChosenHost> host = chooseHost();
    return host ? host->domain : QString();
}

std::optional<ChosenHost> Vpncontroller::chooseHost()
{
    m_chosen = m_catalogue.chooseHost(m_selectedServerIndex);
    return m_chosen;
}

ChosenHost Vpncontroller::takeChosenHost(const QString &domain)
{
    const std::optional<ChosenHost> chosen = std::exchange(m_chosen, std::nullopt);
    return chosen && chosen->domain == domain ? *chosen : m_catalogue.hostNamed(domain);
}

QCoro::Task<int> Vpncontroller::pingIPAddress(QString address)
{
    const auto roundTrip = co_await m_engines.echo(std::move(address));
    co_return roundTrip ? int(roundTrip->count() / 1000) : kNoMeasurement;
}

QCoro::Task<void> Vpncontroller::pingAllServers()
{
    return m_catalogue.pingAllServers([this](QString address) { return pingIPAddress(std::move(address)); });
}
