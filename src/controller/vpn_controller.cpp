/*
 * Builds the controller's parts around one store, restores the saved choices and works out which
 * place the views show. onInit starts the restore and the profile fetch without waiting for them,
 * so its caller goes on while both may still be running. The setters change values in memory only;
 * the coroutines that read saved values go through the store, which has to be open first.
 */
#include "controller/vpn_controller.h"

#include "core/detached.h"
#include "core/devlog.h"
#include "core/json_read.h"
#include "core/observable.h"
#include "core/store.h"
#include "core/store_keys.h"


using namespace std::chrono_literals;

Vpncontroller::Vpncontroller(Store &store, QObject *parent)
    : Vpncontroller(store, VpnEngines::platform(), parent)
{
}

// Members are built in the order the header declares them, not the order of this list. m_http and
// m_api must therefore stay declared ahead of the objects that are handed them. The lambda reads
// m_selectedServerIndex when it is called, so a host is chosen for the selection of that moment,
// not for the one at construction.
Vpncontroller::Vpncontroller(Store &store, VpnEngines engines, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_http(this),
      m_api(store, m_http),
      m_agent(m_http),
      m_catalogue(store, m_api),
      m_documents(store, m_api),
      m_report(store, m_api),
      m_profile(store, m_api),
      m_connection(store, m_agent, m_catalogue, std::move(engines),
                   [this] { return m_catalogue.chooseHost(m_selectedServerIndex); })
{
}

Vpncontroller::~Vpncontroller() = default;

void Vpncontroller::onInit()
{
    setProtocol(Protocol::wireguard);
    // The saved location, the favourites and the kill switch come back
    // here, once; the start-up sequence behind the splash fetches the rest.
    detached(this, &Vpncontroller::restoreSavedChoices);
    m_connection.startGettingStage();
    detached(&m_profile, &AccountProfile::getProfile);
    m_connection.startStatusMonitoring();
}

QCoro::Task<void> Vpncontroller::restoreSavedChoices()
{
    // This goes first because it opens the store. When it stops at a bad index it still returns
    // normally, so the favourites and the kill switch are loaded all the same.
    co_await loadserverFromStorage();
    m_catalogue.loadFavorites();
    // The switch holds from the first connect, however it comes: a client
    // started in the tray shows no screen that would load it.
    co_await m_connection.killSwitch();
}

// --- observable values -------------------------------------------------------

void Vpncontroller::setTabIndex(int index)
{
    assignAndNotify(m_tabIndex, index, this, &Vpncontroller::tabIndexChanged);
}

void Vpncontroller::setSelectedServerIndex(int index)
{
    // No range check and no write to the store: changeCountry and keepShowingTheTunnelsPlace save
    // the index themselves.
    assignAndNotify(m_selectedServerIndex, index, this, &Vpncontroller::selectedServerIndexChanged);
}

void Vpncontroller::setSelectedSubServerIndex(int index)
{
    assignAndNotify(m_selectedSubServerIndex, index, this, &Vpncontroller::selectedSubServerIndexChanged);
}

void Vpncontroller::setProtocol(Protocol protocol)
{
    assignAndNotify(m_protocol, protocol, this, &Vpncontroller::protocolChanged);
}

// --- start-up ----------------------------------------------------------------

QCoro::Task<void> Vpncontroller::loadserverFromStorage()
{
    co_await m_store.open();
    // A stored index that is not an integer stops the restore at that value.
    const Json server = m_store.read(QString(keys::selectedServer));
    // A missing value is fine and means location 0. A stored 2.0 or "2" is not an integer and ends
    // the restore with both indices untouched.
    if (!server.is_null() && !server.is_number_integer()) {
        devlog::warn(lcConnection(), QStringLiteral("Error loading selected server: not an integer"));
        co_return;
    }
    setSelectedServerIndex(server.is_null() ? 0 : server.get<int>());
    const Json sub = m_store.read(QString(keys::selectedSubServer));
    // The location is already applied here. With 3 and "x" stored, the selection becomes location
    // 3 and the sub-location keeps the value it had.
    if (!sub.is_null() && !sub.is_number_integer()) {
        devlog::warn(lcConnection(), QStringLiteral("Error loading selected server: not an integer"));
        co_return;
    }
    setSelectedSubServerIndex(sub.is_null() ? 0 : sub.get<int>());
}

QCoro::Task<Protocol> Vpncontroller::getSavedProtocol()
{
    // Waits for the store but does not open it; loadserverFromStorage does that.
    co_await m_store.waitUntilOpen();
    const Json stored = m_store.read(QString(keys::protocol));
    if (!stored.is_null()) {
        // Matches a case-sensitive part of the text, WireGuard first. "openvpn" in lower case
        // matches neither name and ends in the WireGuard default, as does a missing value.
        const QString text = jsonread::textForm(stored);
        if (text.contains(QLatin1String("wireguard")))
            co_return Protocol::wireguard;
        if (text.contains(QLatin1String("openVPN")))
            co_return Protocol::openVPN;
    }
    co_return Protocol::wireguard;
}

QCoro::Task<void> Vpncontroller::initVpns()
{
    devlog::write(lcConnection(), QStringLiteral("Initializing VPN protocols"));
    co_await m_connection.initWireguard();
    devlog::write(lcConnection(), QStringLiteral("VPN state monitoring started"));
    devlog::write(lcConnection(), QStringLiteral("VPN protocols initialized successfully"));
}

// --- timers ------------------------------------------------------------------

void Vpncontroller::resetStateOnLogout()
{
    // The selection, the tab, the protocol and the auto-connect flag keep their values.
    m_connection.stopStatusMonitoring();
    m_profile.forget();
    m_documents.forget();
    m_catalogue.forgetFavorites();
}

Vpncontroller::Place Vpncontroller::shownPlace() const
{
    const ChosenHost &host = m_connection.currentHost();
    // The host's index may date from an earlier catalogue. With a tunnel to location 5 and a
    // reload that leaves 4 locations, 5 < 4 fails and the selection is shown instead. The
    // sub-location is not checked.
    const bool inCatalogue = host.location >= 0 && host.location < m_catalogue.serverResponse().servers.size();
    if (isUnderWay(m_connection.phase()) && !host.isEmpty() && inCatalogue)
        return {host.location, host.subLocation};
    return {m_selectedServerIndex, m_selectedSubServerIndex};
}
