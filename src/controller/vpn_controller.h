#pragma once

#include "api/agent_api.h"
#include "api/http_client.h"
#include "api/service_api.h"
#include "controller/connection.h"
#include "controller/server_catalogue.h"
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
    Q_PROPERTY(bool autoConnectEnabled READ autoConnectEnabled NOTIFY autoConnectEnabledChanged)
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
    void setProtocol(Protocol protocol);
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
    void resetStateOnLogout();
    bool isStatusMonitoringActive() const;

    // Latency probing.
    QCoro::Task<void> pingAllServers();
    QCoro::Task<int> pingIPAddress(QString address);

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

    // Auto-connect.
    bool autoConnectEnabled() const { return m_autoConnectEnabled; }
    QCoro::Task<void> autoConnect();
    // Writes the auto-connect setting (the tray's "Connect on start").
    QCoro::Task<void> setAutoConnect(bool enabled);
    // At start-up, once the catalogue is there: connects to the saved
    // location when auto-connect is on and a user is signed in.
    QCoro::Task<void> connectOnStart();

    Store &store() { return m_store; }
    ServiceApi &api() { return m_api; }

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
    void autoConnectEnabledChanged();
    void reportServerIdChanged();
    void reportSubServerIdChanged();
    void userProfileChanged();
    void isSendingReportChanged();

private:
    void setAutoConnectEnabled(bool enabled);
    void setUserProfile(std::optional<UserProfileResponse> profile);
    void setIsSendingReport(bool sending);
    void forwardSignals();
    // A change that could not leave: the user is told, and the selection
    // returns to the place the tunnel still goes to.
    QCoro::Task<void> keepShowingTheTunnelsPlace(int wanted, int previousLocation, int previousSubLocation);

    Store &m_store;
    HttpClient m_http;
    ServiceApi m_api;
    AgentApi m_agent;
    ServerCatalogue m_catalogue;
    QTimer *m_statusTimer = nullptr;
    // A place picked while a change was under way.
    std::optional<int> m_queuedChange;

    int m_tabIndex = 0;
    int m_selectedServerIndex = 0;
    int m_selectedSubServerIndex = 0;

    QString m_tosText;
    QString m_privacyPolicyText;
    QString m_aboutUsText;

    Connection m_connection;
    // The echo facility of the engines the connection took over.
    VpnEngines::Echo m_echo;
    Protocol m_protocol = Protocol::wireguard;
    bool m_autoConnectEnabled = false;
    int m_reportServerId = 0;
    int m_reportSubServerId = 0;
    std::optional<UserProfileResponse> m_userProfile;
    bool m_isSendingReport = false;
};
