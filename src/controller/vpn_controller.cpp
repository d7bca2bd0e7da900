#include "controller/vpn_controller.h"

#include "core/detached.h"
#include "core/devlog.h"
#include "core/json_read.h"
#include "core/store.h"
#include "core/store_keys.h"

#include <QTimer>

using namespace std::chrono_literals;

Vpncontroller::Vpncontroller(Store &store, QObject *parent)
    : Vpncontroller(store, VpnEngines::platform(), parent)
{
}

Vpncontroller::Vpncontroller(Store &store, VpnEngines engines, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_http(this),
      m_api(store, m_http),
      m_agent(m_http),
      m_engines(std::move(engines)),
      m_ovpnEngine(std::move(m_engines.openVpn)),
      m_ikev2Engine(store, *m_engines.hostChannel)
{
}

Vpncontroller::~Vpncontroller() = default;

void Vpncontroller::onInit()
{
    setProtocol(Protocol::wireguard);
    // The saved location and the favourites come back here, once; the
    // start-up sequence behind the splash fetches the rest.
    detached(this, &Vpncontroller::restoreSavedChoices);
    startGettingStage();
    detached(this, &Vpncontroller::getProfile);
    startStatusMonitoring();
}

QCoro::Task<void> Vpncontroller::restoreSavedChoices()
{
    co_await loadserverFromStorage();
    loadFavorites();
}

// --- observable values -------------------------------------------------------

void Vpncontroller::setTabIndex(int index)
{
    if (m_tabIndex == index)
        return;
    m_tabIndex = index;
    emit tabIndexChanged();
}

void Vpncontroller::setSelectedServerIndex(int index)
{
    if (m_selectedServerIndex == index)
        return;
    m_selectedServerIndex = index;
    emit selectedServerIndexChanged();
}

void Vpncontroller::setSelectedSubServerIndex(int index)
{
    if (m_selectedSubServerIndex == index)
        return;
    m_selectedSubServerIndex = index;
    emit selectedSubServerIndexChanged();
}

void Vpncontroller::setConnectionStatus(ConnectionStatus status)
{
    if (m_connectionStatus == status)
        return;
    m_connectionStatus = status;
    emit connectionStatusChanged();
}

void Vpncontroller::setProtocol(Protocol protocol)
{
    if (m_protocol == protocol)
        return;
    m_protocol = protocol;
    emit protocolChanged();
}

void Vpncontroller::setIsConnecting(bool connecting)
{
    if (m_isConnecting == connecting)
        return;
    m_isConnecting = connecting;
    emit isConnectingChanged();
}

void Vpncontroller::setConnectRequested(bool requested)
{
    if (m_connectRequested == requested)
        return;
    m_connectRequested = requested;
    emit connectRequestedChanged();
}

void Vpncontroller::setPingMs(int ms)
{
    if (m_pingMs == ms)
        return;
    m_pingMs = ms;
    emit pingMsChanged();
}

void Vpncontroller::setReportServerId(int id)
{
    if (m_reportServerId == id)
        return;
    m_reportServerId = id;
    emit reportServerIdChanged();
}

void Vpncontroller::setReportSubServerId(int id)
{
    if (m_reportSubServerId == id)
        return;
    m_reportSubServerId = id;
    emit reportSubServerIdChanged();
}

// --- start-up ----------------------------------------------------------------

QCoro::Task<void> Vpncontroller::loadserverFromStorage()
{
    co_await m_store.open();
    // A stored index that is not an integer stops the restore at that value.
    const Json server = m_store.read(QString(keys::selectedServer));
    if (!server.is_null() && !server.is_number_integer()) {
        devlog::warn(lcConnection(), QStringLiteral("Error loading selected server: not an integer"));
        co_return;
    }
    setSelectedServerIndex(server.is_null() ? 0 : server.get<int>());
    const Json sub = m_store.read(QString(keys::selectedSubServer));
    if (!sub.is_null() && !sub.is_number_integer()) {
        devlog::warn(lcConnection(), QStringLiteral("Error loading selected server: not an integer"));
        co_return;
    }
    setSelectedSubServerIndex(sub.is_null() ? 0 : sub.get<int>());
}

QCoro::Task<Protocol> Vpncontroller::getSavedProtocol()
{
    co_await m_store.waitUntilOpen();
    const Json stored = m_store.read(QString(keys::protocol));
    if (!stored.is_null()) {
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
    co_await initWireguard();
    devlog::write(lcConnection(), QStringLiteral("VPN state monitoring started"));
    devlog::write(lcConnection(), QStringLiteral("VPN protocols initialized successfully"));
}

// --- timers ------------------------------------------------------------------

void Vpncontroller::startGettingStage()
{
    if (m_stagePoll)
        return;
    m_stagePoll = new QTimer(this);
    m_stagePoll->setInterval(1s);
    connect(m_stagePoll, &QTimer::timeout, this, [this] {
        switch (m_protocol) {
        case Protocol::ikev2:
            detached(this, &Vpncontroller::listenIkeav2Status);
            break;
        case Protocol::wireguard:
            detached(this, &Vpncontroller::listenWireguardStatus);
            break;
        case Protocol::openVPN:
            detached(this, &Vpncontroller::listenStage);
            break;
        }
    });
    m_stagePoll->start();
}

void Vpncontroller::startStatusMonitoring()
{
    delete m_statusTimer;
    m_statusTimer = new QTimer(this);
    m_statusTimer->setInterval(10s);
    connect(m_statusTimer, &QTimer::timeout, this, [this] { detached(this, &Vpncontroller::checkConnectionStatus); });
    m_statusTimer->start();
}

bool Vpncontroller::isStatusMonitoringActive() const
{
    return m_statusTimer && m_statusTimer->isActive();
}

QCoro::Task<void> Vpncontroller::checkConnectionStatus()
{
    if (m_connectionStatus == ConnectionStatus::connected)
        devlog::write(lcConnection(), QStringLiteral("Connection status: ") + toText(m_connectionStatus));
    co_return;
}

void Vpncontroller::resetStateOnLogout()
{
    delete m_statusTimer;
    m_statusTimer = nullptr;
    setUserProfile(std::nullopt);
    m_tosText.clear();
    m_privacyPolicyText.clear();
    m_aboutUsText.clear();
    emit documentsChanged();
    // The next account starts with no favourites: its first toggle must not
    // write the previous user's into the store.
    m_favoriteServers.clear();
    emit favoriteServersChanged();
}
