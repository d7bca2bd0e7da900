// Vpncontroller: the power button, the location change, the host choice
// and the latency probes.
#include "controller/vpn_controller.h"

#include "core/detached.h"
#include "core/devlog.h"
#include "core/store.h"
#include "core/store_keys.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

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

QCoro::Task<void> Vpncontroller::changeCountry(int index)
{
    setTabIndex(0);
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
    if (isUnderWay(m_phase)) {
        devlog::write(lcConnection(), QStringLiteral("Disconnecting VPN before changing server"));
        detached(this, &Vpncontroller::toggleVpn);
        co_await QCoro::sleepFor(1000ms);
        if (!self)
            co_return;
    }
    co_await toggleVpn();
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
