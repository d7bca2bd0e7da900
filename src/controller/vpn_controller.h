#pragma once

#include "api/http_client.h"
#include "api/service_api.h"
#include "models/protocol_model.h"
#include "models/server_model.h"

#include <QCoro/QCoroTask>
#include <QObject>

class Store;

// The controller of the server catalogue and of the VPN connection. One
// instance lives for the whole process; logout resets its state.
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
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
public:
    explicit Vpncontroller(Store &store, QObject *parent = nullptr);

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

    // The catalogue and the service's documents.
    const ServerResponse &serverResponse() const { return m_serverResponse; }
    const MainServerList &filteredServers() const { return m_filteredServers; }
    bool isLoadingServers() const { return m_isLoadingServers; }
    QString tosText() const { return m_tosText; }
    QString privacyPolicyText() const { return m_privacyPolicyText; }
    QString aboutUsText() const { return m_aboutUsText; }
    QCoro::Task<void> getServers();
    QCoro::Task<void> getOptions();
    void loadOptionsFromCache();

    // Favourites and search.
    const MainServerList &favoriteServers() const { return m_favoriteServers; }
    QString searchText() const { return m_searchText; }
    bool isSearching() const { return m_isSearching; }
    void toggleFavorite(const MainServerPtr &location);
    void loadFavorites();
    void setSearchText(const QString &text);
    void filterServers();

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

private:
    void setIsLoadingServers(bool loading);
    void setCatalogue(ServerResponse response);
    void restoreServersFromCache();

    Store &m_store;
    HttpClient m_http;
    ServiceApi m_api;

    int m_tabIndex = 0;
    int m_selectedServerIndex = 0;
    int m_selectedSubServerIndex = 0;

    ServerResponse m_serverResponse;
    MainServerList m_filteredServers;
    MainServerList m_favoriteServers;
    bool m_isLoadingServers = false;
    QString m_tosText;
    QString m_privacyPolicyText;
    QString m_aboutUsText;
    QString m_searchText;
    bool m_isSearching = false;
};
