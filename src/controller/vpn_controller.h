#pragma once

#include "api/agent_api.h"
#include "api/http_client.h"
#include "api/service_api.h"
#include "controller/agent_provisioning.h"
#include "controller/connection.h"
#include "controller/connection_phase.h"
#include "controller/server_catalogue.h"
#include "controller/tunnel_watch.h"
#include "controller/wireguard_road.h"
#include "engines/vpn_engines.h"
#include "models/protocol_model.h"
#include "models/server_model.h"
#include "models/user_model.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

class QTimer;
class Store;

// The controller of the server catalogue and of the VPN connection: the
// front the screens and the tray see. It holds the connection's phase and
// hands each job to a helper: the catalogue (ServerCatalogue), provisioning
// on a host's agent (AgentProvisioning) and the WireGuard configuration
// (WireguardRoad). One instance lives for the whole process; logout resets
// its state.
class Vpncontroller : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int tabIndex READ tabIndex WRITE setTabIndex NOTIFY tabIndexChanged)
    Q_PROPERTY(int selectedServerIndex READ selectedServerIndex WRITE setSelectedServerIndex NOTIFY selectedServerIndexChanged)
    Q_PROPERTY(int selectedSubServerIndex READ selectedSubServerIndex WRITE setSelectedSubServerIndex NOTIFY selectedSubServerIndexChanged)
    Q_PROPERTY(bool isLoadingServers READ isLoadingServers NOTIFY isLoadingServersChanged)
    Q_PROPERTY(QString tosText READ tosText NOTIFY documentsChanged)
    Q_PROPERTY(QString privacyPolicyText READ privacyPolicyText NOTIFY documentsChanged)
    Q_PROPERTY(QString aboutUsText READ aboutUsText NOTIFY documentsChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool isSearching READ isSearching WRITE setIsSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(QString searchInput READ searchInput WRITE setSearchInput NOTIFY searchInputChanged)
    Q_PROPERTY(ConnectionStatus connectionStatus READ connectionStatus NOTIFY connectionStatusChanged)
    Q_PROPERTY(Protocol protocol READ protocol WRITE setProtocol NOTIFY protocolChanged)
    Q_PROPERTY(bool isConnecting READ isConnecting NOTIFY isConnectingChanged)
    Q_PROPERTY(bool connectRequested READ connectRequested NOTIFY connectRequestedChanged)
    Q_PROPERTY(int pingMs READ pingMs NOTIFY pingMsChanged)
    Q_PROPERTY(bool killSwitchEnabled READ killSwitchEnabled NOTIFY killSwitchEnabledChanged)
    Q_PROPERTY(bool autoConnectEnabled READ autoConnectEnabled NOTIFY autoConnectEnabledChanged)
    Q_PROPERTY(bool killSwitchAvailable READ killSwitchAvailable NOTIFY killSwitchAvailableChanged)
    Q_PROPERTY(int reportServerId READ reportServerId WRITE setReportServerId NOTIFY reportServerIdChanged)
    Q_PROPERTY(int reportSubServerId READ reportSubServerId WRITE setReportSubServerId NOTIFY reportSubServerIdChanged)
    Q_PROPERTY(bool isSendingReport READ isSendingReport NOTIFY isSendingReportChanged)
public:
    // The platform's tunnel backends.
    explicit Vpncontroller(Store &store, QObject *parent = nullptr);
    // Given backends (tests).
    Vpncontroller(Store &store, VpnEngines engines, QObject *parent = nullptr);
    ~Vpncontroller() override;

    // Runs when the controller is registered.
    void onInit();

    int tabIndex() const { return m_tabIndex; }
    void setTabIndex(int index);
    int selectedServerIndex() const { return m_selectedServerIndex; }
    void setSelectedServerIndex(int index);
    int selectedSubServerIndex() const { return m_selectedSubServerIndex; }
    void setSelectedSubServerIndex(int index);

    // Restores the saved location choice.
    QCoro::Task<void> loadserverFromStorage();
    // The saved location choice and the favourites (when registered).
    QCoro::Task<void> restoreSavedChoices();

    // The catalogue and the service's documents.
    const ServerResponse &serverResponse() const { return m_catalogue.serverResponse(); }
    // Replaces the catalogue; the search result shows all of it again.
    void setCatalogue(ServerResponse response) { m_catalogue.setCatalogue(std::move(response)); }
    const MainServerList &filteredServers() const { return m_catalogue.filteredServers(); }
    bool isLoadingServers() const { return m_catalogue.isLoadingServers(); }
    QString tosText() const { return m_tosText; }
    QString privacyPolicyText() const { return m_privacyPolicyText; }
    QString aboutUsText() const { return m_aboutUsText; }
    QCoro::Task<void> getServers() { return m_catalogue.getServers(); }
    QCoro::Task<void> getOptions();
    void loadOptionsFromCache();

    // Favourites and search.
    const MainServerList &favoriteServers() const { return m_catalogue.favoriteServers(); }
    QString searchText() const { return m_catalogue.searchText(); }
    bool isSearching() const { return m_catalogue.isSearching(); }
    void toggleFavorite(const MainServerPtr &location) { m_catalogue.toggleFavorite(location); }
    void loadFavorites() { m_catalogue.loadFavorites(); }
    void setSearchText(const QString &text) { m_catalogue.setSearchText(text); }
    void filterServers() { m_catalogue.filterServers(); }
    // The server list's search field: its open state and its text live here
    // so that they outlast the screen.
    void setIsSearching(bool searching) { m_catalogue.setIsSearching(searching); }
    QString searchInput() const { return m_catalogue.searchInput(); }
    void setSearchInput(const QString &text) { m_catalogue.setSearchInput(text); }
    // The search field's close button: empty field, no search mode, the
    // whole catalogue listed; the last search text is kept.
    void closeSearch() { m_catalogue.closeSearch(); }

    // The connection: its phase, its host and its time. Its observables
    // are read off the phase.
    Connection &connection() { return m_connection; }
    const Connection &connection() const { return m_connection; }
    ConnectionPhase phase() const { return m_connection.phase(); }
    ConnectionStatus connectionStatus() const { return m_connection.connectionStatus(); }
    bool isConnecting() const { return m_connection.isConnecting(); }
    bool connectRequested() const { return m_connection.connectRequested(); }
    Protocol protocol() const { return m_protocol; }
    // The road the last connect took, chosen once where it started: IKEv2
    // when that was the protocol, WireGuard for every other (OpenVPN raises
    // nothing here). The status poll, the health check, the power button's
    // disconnect and logout follow it, so they watch and end the tunnel that
    // was really raised, whatever the protocol says since.
    Protocol road() const { return m_road; }
    void setProtocol(Protocol protocol);
    int pingMs() const { return m_pingMs; }
    int reportServerId() const { return m_reportServerId; }
    void setReportServerId(int id);
    int reportSubServerId() const { return m_reportSubServerId; }
    void setReportSubServerId(int id);

    QCoro::Task<void> toggleVpn();
    QCoro::Task<void> changeCountry(int index);
    // A location picked on Home or in the server list: changeCountry to it
    // (started, not awaited), or the server list when the catalogue no
    // longer has it.
    void chooseLocation(qint64 id);
    QString getRandomServerDomain();
    QCoro::Task<void> initVpns();
    QCoro::Task<Protocol> getSavedProtocol();
    void startStatusMonitoring();
    QCoro::Task<void> checkConnectionStatus();
    void startGettingStage();
    void resetStateOnLogout();
    bool isStatusMonitoringActive() const;

    // Latency probing.
    QCoro::Task<void> pingAllServers();
    QCoro::Task<int> pingIPAddress(QString address);

    // Provisioning on a host's VPS agent; each answers whether the user may
    // go on (a plain yes or no: the reasons are in the log).
    QCoro::Task<bool> registerUserInVPS(QString baseUrl) { return m_provisioning.registerUserInVPS(baseUrl); }
    QCoro::Task<bool> ruinvps(QString baseUrl) { return m_provisioning.ruinvps(baseUrl); }
    QCoro::Task<bool> registerUserInikv2(QString baseUrl) { return m_provisioning.registerUserInikv2(baseUrl); }

    // The WireGuard road.
    QCoro::Task<void> initWireguard();
    // agentAddress: where to reach the host's agent when not through its
    // name (a change behind the kill switch, which lets no lookup out).
    QCoro::Task<void> connectWireguard(QString domain, QString agentAddress = {});
    // The host's checked configuration text, or "" (the reason is in the log).
    QCoro::Task<QString> getSelectedWireguardVpnConfig(QString baseUrl);
    QCoro::Task<void> disconnectWireguard();
    QCoro::Task<void> listenWireguardStatus();

    // Protection that holds. While the tunnel is up it is checked every few
    // seconds, and at once when the machine wakes or the network changes;
    // a tunnel found dead, or gone without the user's disconnect, is raised
    // again (the reconnecting phase) with growing pauses between tries, on
    // another host of the location when there is one. The user's
    // disconnect ends the tries.
    QCoro::Task<void> checkTunnel(QString why);
    void setReconnectTiming(const tunnelwatch::Timing &timing) { m_tunnelWatch.setTiming(timing); }

    // The IKEv2 road (never selected on this platform).
    QCoro::Task<void> connectIkeav2(QString domain);
    QCoro::Task<void> disconnectIkeav2();
    QCoro::Task<void> listenIkeav2Status();

    // The OpenVPN stage.
    QCoro::Task<void> disconnectOpenvpn();
    QCoro::Task<void> listenStage();
    void updateOpenVpnStatus(OpenVpnStage stage);

    // The server report.
    bool isSendingReport() const { return m_isSendingReport; }
    // True when the service took the report.
    QCoro::Task<bool> sendServerReport(QString issue, QString note, int serverId, int subServerId);

    // The signed-in user's profile; absent until a fetch succeeds.
    const std::optional<UserProfileResponse> &userProfile() const { return m_userProfile; }
    QCoro::Task<void> getProfile();
    // Fails with the reason when no readable answer came; a "no user data"
    // answer is not a failure.
    QCoro::Task<Result<>> getUserData();

    // Kill switch and auto-connect.
    bool killSwitchEnabled() const { return m_killSwitchEnabled; }
    bool autoConnectEnabled() const { return m_autoConnectEnabled; }
    // Whether this system lets the kill switch hold at all (the tunnel
    // service says, once WireGuard is initialised).
    bool killSwitchAvailable() const { return m_killSwitchAvailable; }
    QCoro::Task<void> killSwitch();
    QCoro::Task<void> toggleKillSwitchState();
    QCoro::Task<void> autoConnect();
    // Writes the auto-connect setting (the tray's "Connect on start").
    QCoro::Task<void> setAutoConnect(bool enabled);
    // At start-up, once the catalogue is there: connects to the saved
    // location when auto-connect is on and a user is signed in.
    QCoro::Task<void> connectOnStart();

    Store &store() { return m_store; }
    ServiceApi &api() { return m_api; }
    WireguardTunnelService &wireguardEngine() { return *m_engines.wireguard; }

signals:
    void tabIndexChanged();
    void selectedServerIndexChanged();
    void selectedSubServerIndexChanged();
    void serverResponseChanged();
    void filteredServersChanged();
    void favoriteServersChanged();
    void isLoadingServersChanged();
    void documentsChanged();
    void searchTextChanged();
    void isSearchingChanged();
    void searchInputChanged();
    void connectionStatusChanged();
    void protocolChanged();
    void isConnectingChanged();
    void connectRequestedChanged();
    void pingMsChanged();
    void killSwitchEnabledChanged();
    void autoConnectEnabledChanged();
    void killSwitchAvailableChanged();
    void reportServerIdChanged();
    void reportSubServerIdChanged();
    void userProfileChanged();
    void isSendingReportChanged();

private:
    // The name the WireGuard tunnel service knows our tunnel by.
    static QString wireguardTunnelId() { return QStringLiteral("com.brontavia.wireguard"); }
    // Moves the connection on (connection_phase lists the steps); false,
    // with a line in the log, when the event has no step in this phase.
    bool step(ConnectionEvent event) { return m_connection.handle(event); }
    void setPingMs(int ms);
    void setKillSwitchEnabled(bool enabled);
    void setAutoConnectEnabled(bool enabled);
    void setUserProfile(std::optional<UserProfileResponse> profile);
    void setIsSendingReport(bool sending);
    void writeConnectTime();
    void failWireguardConnect(const QString &error);
    void forwardSignals();
    void followSystemEvents();
    // The tunnel from this configuration is up, to the connection's host.
    void tunnelIsUp(const WireguardConfig &config);
    QCoro::Task<void> reconnect(QString why);
    QCoro::Task<Result<>> raiseAgain(ChosenHost host);
    // The hosts of the tunnel's location, its own first.
    QList<ChosenHost> hostsForReconnect() const;
    // A location change with the kill switch on: the rules hold from the
    // first step to the last, letting out only the next host's agent.
    // False when the next host has no address to reach it at; nothing changed.
    QCoro::Task<bool> changeBehindKillSwitch();
    // Draws the host a connect to the selected location goes to; the
    // connect that follows takes it (takeChosenHost) for the whole task.
    std::optional<ChosenHost> chooseHost();
    // The host last drawn when it has this name, else the catalogue's host
    // of that name.
    ChosenHost takeChosenHost(const QString &domain);
    // The road the protocol asks for; a connect takes it from there on.
    void takeTheProtocolsRoad();
    // The road's connect to this host.
    QCoro::Task<void> connectTo(QString domain);
    // A location change without the kill switch: the old tunnel goes down
    // in the switching phase, then the place selected by then is connected.
    QCoro::Task<void> switchPlace();
    // Ends what belongs to the tunnel that is up: its reconnect tries, its
    // health check, its configuration.
    void endTunnelTasks();
    // A change that could not leave: the user is told, and the selection
    // returns to the place the tunnel still goes to.
    QCoro::Task<void> keepShowingTheTunnelsPlace(int wanted, int previousLocation, int previousSubLocation);

    Store &m_store;
    HttpClient m_http;
    ServiceApi m_api;
    AgentApi m_agent;
    VpnEngines m_engines;
    OVPNEngine m_ovpnEngine;
    Ikeav2EngineAndIpSec m_ikev2Engine;
    AgentProvisioning m_provisioning;
    WireguardRoad m_wireguardRoad;
    ServerCatalogue m_catalogue;
    TunnelWatch m_tunnelWatch;
    QTimer *m_statusTimer = nullptr;
    QTimer *m_healthCheck = nullptr;
    // The configuration of the tunnel that is up (or was, while
    // reconnecting); its host is the connection's.
    std::optional<WireguardConfig> m_tunnelConfig;
    // Bumped by every connect and disconnect: a run of reconnect tries
    // whose number is no longer current stops.
    int m_reconnectRun = 0;
    bool m_checkingTunnel = false;
    std::optional<ChosenHost> m_chosen;
    // A place picked while a change was under way.
    std::optional<int> m_queuedChange;
    bool m_toldRulesMissing = false;
    QTimer *m_stagePoll = nullptr;

    int m_tabIndex = 0;
    int m_selectedServerIndex = 0;
    int m_selectedSubServerIndex = 0;

    QString m_tosText;
    QString m_privacyPolicyText;
    QString m_aboutUsText;

    Connection m_connection;
    Protocol m_protocol = Protocol::wireguard;
    Protocol m_road = Protocol::wireguard;
    int m_pingMs = 25;
    bool m_killSwitchEnabled = false;
    bool m_autoConnectEnabled = false;
    bool m_killSwitchAvailable = true;
    int m_reportServerId = 0;
    int m_reportSubServerId = 0;
    std::optional<UserProfileResponse> m_userProfile;
    bool m_isSendingReport = false;
};
