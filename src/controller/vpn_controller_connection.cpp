// Vpncontroller: the power button, the location change, the host choice
// and the latency probes.
#include "controller/vpn_controller.h"

#include "controller/user_messages.h"
#include "core/detached.h"
#include "core/devlog.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "tunnel_protocol/strict_values.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QUrl>

#include <random>

using namespace std::chrono_literals;

namespace {
constexpr int kNoMeasurement = 999;
}

QCoro::Task<void> Vpncontroller::toggleVpn()
{
    if (m_protocol == Protocol::ikev2) {
        if (isUnderWay(m_phase)) {
            co_await disconnectIkeav2();
            co_await m_store.remove(QString(keys::connectTime));
        } else if (isDown(m_phase)) {
            const QString domain = getRandomServerDomain();
            devlog::write(lcConnection(), QStringLiteral("Selected server domain for IKEv2: ") + domain);
            co_await connectIkeav2(domain);
            detached(this, &Vpncontroller::pingAllServers);
        }
        co_return;
    }

    const QString domain = getRandomServerDomain();
    devlog::write(lcConnection(), QStringLiteral("Selected server domain for WireGuard: ") + domain);
    if (isUnderWay(m_phase)) {
        devlog::write(lcConnection(), QStringLiteral("Disconnecting WireGuard VPN"));
        co_await disconnectWireguard();
        co_await m_store.remove(QString(keys::connectTime));
    } else if (isDown(m_phase)) {
        devlog::write(lcConnection(), QStringLiteral("Connecting WireGuard VPN"));
        co_await connectWireguard(domain);
        detached(this, &Vpncontroller::pingAllServers);
    }
}

// How long a location change waits for the old tunnel to go down.
constexpr int kSlowDisconnectLimitMs = 30000;

QCoro::Task<void> Vpncontroller::changeCountry(int index)
{
    setTabIndex(0);
    const int previousLocation = m_selectedServerIndex;
    const int previousSubLocation = m_selectedSubServerIndex;
    setSelectedSubServerIndex(0);
    setSelectedServerIndex(index);
    co_await m_store.write(QString(keys::selectedServer), index);
    co_await m_store.write(QString(keys::selectedSubServer), 0);
    // The waits outlive nothing else: a controller gone meanwhile (the end
    // of the process) ends the change here.
    QPointer<Vpncontroller> self(this);
    co_await QCoro::sleepFor(700ms);
    if (!self)
        co_return;
    if (isUnderWay(m_phase) && road() == Protocol::wireguard && m_killSwitchEnabled) {
        if (!co_await changeBehindKillSwitch())
            co_await keepShowingTheTunnelsPlace(index, previousLocation, previousSubLocation);
        co_return;
    }
    if (isUnderWay(m_phase)) {
        devlog::write(lcConnection(), QStringLiteral("Disconnecting VPN before changing server"));
        detached(this, &Vpncontroller::toggleVpn);
        co_await QCoro::sleepFor(1000ms);
        // A disconnect slower than that second would make the toggle below
        // find it still under way and do nothing, leaving the user
        // disconnected: the connect waits for it to end (bounded).
        for (int waited = 0; self && m_phase == ConnectionPhase::stopping && waited < kSlowDisconnectLimitMs;
             waited += 100)
            co_await QCoro::sleepFor(100ms);
        if (!self)
            co_return;
    }
    co_await toggleVpn();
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
    const QString domain = getRandomServerDomain();
    const QString address = addressOfHost(domain);
    if (domain.isEmpty() || address.isEmpty()) {
        // Behind the rules no name resolves: without an address the change
        // would end blocked. The tunnel stays where it is, and so does what
        // Home and the tray show.
        devlog::warn(lcConnection(), QStringLiteral("No address for the next host: staying on the current server"));
        co_return false;
    }
    const QString literal = address.contains(u':') ? u'[' + address + u']' : address;
    const int agentPort = QUrl(AgentApi::baseUrlFor(literal)).port();
    devlog::write(lcConnection(), QStringLiteral("Changing server behind the kill switch"));
    ++m_reconnectRun; // ends any tries to the old host
    if (m_healthCheck)
        m_healthCheck->stop();
    enterPhase(ConnectionPhase::stopping);
    const Result<> stopped =
        co_await m_engines.wireguard->stopForChange(literal + u':' + QString::number(agentPort));
    if (!stopped) {
        // Nothing was changed: the old tunnel is left to the status poll.
        devlog::warn(lcTunnel(), QStringLiteral("Error changing server: ") + stopped.error());
        enterPhase(ConnectionPhase::idle);
        co_return true;
    }
    co_await connectWireguard(domain, literal);
    co_return true;
}

QString Vpncontroller::addressOfHost(const QString &domain) const
{
    if (strict::isIpv4(domain) || strict::isIpv6(domain))
        return domain;
    for (const MainServerPtr &location : m_catalogue.serverResponse().servers)
        for (const auto &group : location->subServers)
            for (const auto &host : group.vpsGroup.servers)
                if (host.domain == domain && (strict::isIpv4(host.ipAddress) || strict::isIpv6(host.ipAddress)))
                    return host.ipAddress;
    return {};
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
    const MainServerList &locations = m_catalogue.serverResponse().servers;
    if (locations.isEmpty() || m_selectedServerIndex < 0 || m_selectedServerIndex >= locations.size()) {
        devlog::write(lcConnection(), QStringLiteral("No servers available or index out of bounds"));
        return {};
    }
    const MainServerPtr &location = locations.at(m_selectedServerIndex);
    if (location->subServers.empty()) {
        devlog::write(lcConnection(), QStringLiteral("No subservers found for selected server"));
        return {};
    }
    std::random_device seed;
    std::mt19937 generator(seed());
    std::uniform_int_distribution<size_t> pick(0, location->subServers.size() - 1);
    const auto &hosts = location->subServers.at(pick(generator)).vpsGroup.servers;
    return hosts.empty() ? QString() : hosts.front().domain;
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
