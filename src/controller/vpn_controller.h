#pragma once

#include "api/agent_api.h"
#include "api/http_client.h"
#include "api/service_api.h"
#include "connection/connection.h"
#include "controller/account_profile.h"
#include "controller/server_catalogue.h"
#include "controller/server_report.h"
#include "controller/service_documents.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

class Store;

// The front the screens and the tray see: the selected place, the power
// button and the location change. The rest it hands on, each to its own
// object: the catalogue, the connection, the documents, the report and the
// profile. One instance lives for the whole process; logout resets it.
class Vpncontroller : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int tabIndex READ tabIndex WRITE setTabIndex NOTIFY tabIndexChanged)
    Q_PROPERTY(int selectedServerIndex READ selectedServerIndex WRITE setSelectedServerIndex NOTIFY selectedServerIndexChanged)
    Q_PROPERTY(int selectedSubServerIndex READ selectedSubServerIndex WRITE setSelectedSubServerIndex NOTIFY selectedSubServerIndexChanged)
    Q_PROPERTY(Protocol protocol READ protocol WRITE setProtocol NOTIFY protocolChanged)
    Q_PROPERTY(bool autoConnectEnabled READ autoConnectEnabled NOTIFY autoConnectEnabledChanged)
public:
    explicit Vpncontroller(Store &store, QObject *parent = nullptr); // the platform's tunnel backends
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

    // The saved location choice; with it the favourites and the kill switch.
    QCoro::Task<void> loadserverFromStorage();
    QCoro::Task<void> restoreSavedChoices();

    ServerCatalogue &catalogue() { return m_catalogue; }
    const ServerCatalogue &catalogue() const { return m_catalogue; }
    ServiceDocuments &documents() { return m_documents; }
    ServerReport &report() { return m_report; }
    AccountProfile &profile() { return m_profile; }
    Store &store() { return m_store; }
    ServiceApi &api() { return m_api; }

    // The connection, and the names its observables have here (their
    // signals are the connection's).
    Connection &connection() { return m_connection; }
    const Connection &connection() const { return m_connection; }
    ConnectionPhase phase() const { return m_connection.phase(); }
    ConnectionStatus connectionStatus() const { return m_connection.connectionStatus(); }
    bool isConnecting() const { return m_connection.isConnecting(); }
    bool connectRequested() const { return m_connection.connectRequested(); }
    Protocol protocol() const { return m_protocol; }
    void setProtocol(Protocol protocol);

    // The place Home and the tray name: where the tunnel goes (the host in
    // use, after a failover or a location change too) while one is under
    // way, else the selection. Either index may be outside the catalogue.
    struct Place {
        int location = -1;
        int subLocation = -1;
    };
    Place shownPlace() const;

    QCoro::Task<void> toggleVpn();
    QCoro::Task<void> changeCountry(int index);
    // A location picked on Home or in the server list: changeCountry to it
    // (started, not awaited), or the server list when the catalogue no
    // longer has it.
    void chooseLocation(qint64 id);
    QString getRandomServerDomain();
    QCoro::Task<void> initVpns();
    QCoro::Task<Protocol> getSavedProtocol();
    void resetStateOnLogout();
    // Latency probes: each sub-location's first host, and one address.
    QCoro::Task<void> pingAllServers();
    QCoro::Task<int> pingIPAddress(QString address);

    // The two start options, which the tray's menu and Settings both show
    // and change. Starting with the session (in the tray): what holds is
    // read from the system each time; a change that could not be made is
    // said in the log, and startsAtLoginChanged tells the views to look again
    // either way.
    bool startsAtLogin() const;
    void setStartsAtLogin(bool on);
    // Auto-connect ("Connect on start"); setAutoConnect writes it.
    bool autoConnectEnabled() const { return m_autoConnectEnabled; }
    QCoro::Task<void> autoConnect();
    QCoro::Task<void> setAutoConnect(bool enabled);
    // At start-up, once the catalogue is there: connects to the saved
    // location when auto-connect is on and a user is signed in.
    QCoro::Task<void> connectOnStart();

signals:
    void tabIndexChanged();
    void selectedServerIndexChanged();
    void selectedSubServerIndexChanged();
    void protocolChanged();
    void autoConnectEnabledChanged();
    void startsAtLoginChanged();

private:
    void setAutoConnectEnabled(bool enabled);
    // A change that could not leave: the user is told, and the selection
    // returns to the place the tunnel still goes to.
    QCoro::Task<void> keepShowingTheTunnelsPlace(int wanted, int previousLocation, int previousSubLocation);

    Store &m_store;
    HttpClient m_http;
    ServiceApi m_api;
    AgentApi m_agent;
    ServerCatalogue m_catalogue;
    ServiceDocuments m_documents;
    ServerReport m_report;
    AccountProfile m_profile;
    std::optional<int> m_queuedChange; // a place picked while a change was under way
    int m_tabIndex = 0;
    int m_selectedServerIndex = 0;
    int m_selectedSubServerIndex = 0;
    Connection m_connection;
    Protocol m_protocol = Protocol::wireguard;
    bool m_autoConnectEnabled = false;
};
