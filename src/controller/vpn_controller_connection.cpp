// Vpncontroller: the power button, the location change and the latency
// probes.
#include "controller/vpn_controller.h"

#include "core/detached.h"
#include "core/devlog.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "core/user_messages.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <utility>

using namespace std::chrono_literals;

namespace {
constexpr int kNoMeasurement = 999;
}

QCoro::Task<void> Vpncontroller::toggleVpn()
{
    QPointer<Vpncontroller> self(this);
    if (co_await m_connection.toggle(m_protocol) && self)
        detached(this, &Vpncontroller::pingAllServers);
}

QCoro::Task<void> Vpncontroller::changeCountry(int index)
{
    setTabIndex(0);
    const int previousLocation = m_selectedServerIndex;
    const int previousSubLocation = m_selectedSubServerIndex;
    setSelectedSubServerIndex(0);
    setSelectedServerIndex(index);
    // A controller gone meanwhile (the end of the process; a store that
    // closes releases the writes waiting for it) ends the change there.
    QPointer<Vpncontroller> self(this);
    co_await m_store.write(QString(keys::selectedServer), index);
    if (!self)
        co_return;
    co_await m_store.write(QString(keys::selectedSubServer), 0);
    if (!self)
        co_return;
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
    const bool changed = co_await m_connection.change(m_protocol);
    if (!self)
        co_return;
    if (!changed)
        co_await keepShowingTheTunnelsPlace(index, previousLocation, previousSubLocation);
    // A place picked while the change was under way, and not reached by it
    // (behind the kill switch the next host is drawn before the old tunnel
    // goes), is the next change.
    const std::optional<int> queued = std::exchange(m_queuedChange, std::nullopt);
    if (queued && phase() == ConnectionPhase::up && m_connection.currentHost().location != *queued)
        co_await changeCountry(*queued);
}

QCoro::Task<void> Vpncontroller::keepShowingTheTunnelsPlace(int wanted, int previousLocation, int previousSubLocation)
{
    const MainServerList &locations = m_catalogue.serverResponse().servers;
    const auto nameOf = [&](int i) { return i >= 0 && i < locations.size() ? locations.at(i)->name : QString(); };
    usermessage::show(usermessage::changeUnreachable(nameOf(wanted), nameOf(previousLocation)));
    setSelectedServerIndex(previousLocation);
    setSelectedSubServerIndex(previousSubLocation);
    QPointer<Vpncontroller> self(this);
    co_await m_store.write(QString(keys::selectedServer), previousLocation);
    if (self)
        co_await m_store.write(QString(keys::selectedSubServer), previousSubLocation);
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
    return m_connection.drawnDomain();
}

QCoro::Task<int> Vpncontroller::pingIPAddress(QString address)
{
    const auto roundTrip = co_await m_connection.echo()(std::move(address));
    co_return roundTrip ? int(roundTrip->count() / 1000) : kNoMeasurement;
}

QCoro::Task<void> Vpncontroller::pingAllServers()
{
    return m_catalogue.pingAllServers([this](QString address) { return pingIPAddress(std::move(address)); });
}
