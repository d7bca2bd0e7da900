#pragma once

#include "connection/host_source.h"
#include "models/chosen_host.h"
#include "models/server_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class ServiceApi;
struct CatalogueAnswer;
class Store;

// The server catalogue: fetched from the service and cached in the store,
// searched by what a row shows (the location's name and its cities), with the user's favourites and the latency of one host
// per sub-location. Vpncontroller shows it; its signals reach the screens
// through Vpncontroller's. The connection asks it for hosts as its
// HostSource.
class ServerCatalogue : public QObject, public HostSource
{
    Q_OBJECT
public:
    // The round trip to an address in milliseconds (999: no measurement).
    using Probe = std::function<QCoro::Task<int>(QString address)>;

    ServerCatalogue(Store &store, ServiceApi &api, QObject *parent = nullptr);

    const ServerResponse &serverResponse() const { return m_serverResponse; }
    // Replaces the catalogue; the search result shows all of it again.
    void setCatalogue(ServerResponse response);
    // The same, with what the search matches already worked out.
    void setCatalogue(ServerResponse response, QList<QStringList> searchNames);
    const MainServerList &filteredServers() const { return m_filteredServers; }
    bool isLoadingServers() const { return m_isLoadingServers; }

    // Fetches the catalogue; when the service gives none, the cached one
    // stays or comes back. The answer (megabytes at thousands of locations)
    // is read, and the cache's text written, on the data worker; of two
    // fetches under way, the answer that came in last decides.
    QCoro::Task<void> getServers();

    // Favourites.
    const MainServerList &favoriteServers() const { return m_favoriteServers; }
    void toggleFavorite(const MainServerPtr &location);
    void loadFavorites();
    // The next account starts with none: its first toggle must not write
    // the previous user's into the store.
    void forgetFavorites();

    // Search.
    QString searchText() const { return m_searchText; }
    bool isSearching() const { return m_isSearching; }
    void setSearchText(const QString &text);
    void filterServers();
    void setIsSearching(bool searching);
    QString searchInput() const { return m_searchInput; }
    void setSearchInput(const QString &text);
    void closeSearch();

    // The host a connect to this location goes to: a sub-location drawn at
    // random, its first host. Nothing when the location has none.
    std::optional<ChosenHost> chooseHost(int location) const;
    // The same location's hosts, the given one first: where a reconnect
    // tries next.
    QList<ChosenHost> hostsFor(const ChosenHost &current) const override;
    // The host of that name where the catalogue lists it; else a host of
    // no location, with the name's address when it is one.
    ChosenHost hostNamed(const QString &domain) const override;
    QStringList agentAddresses() const override;

    // Latency: probes the first host of every sub-location, in turn.
    QCoro::Task<void> pingAllServers(Probe probe);

signals:
    void serverResponseChanged();
    void filteredServersChanged();
    void favoriteServersChanged();
    void isLoadingServersChanged();
    void searchTextChanged();
    void isSearchingChanged();
    void searchInputChanged();

private:
    void setIsLoadingServers(bool loading);
    void showAll();
    // What a read answer shows and caches.
    void takeAnswer(CatalogueAnswer answer);
    // The cached catalogue, unless a later answer than this turn's came in.
    QCoro::Task<void> restoreFromCache(quint64 turn);

    Store &m_store;
    ServiceApi &m_api;
    ServerResponse m_serverResponse;
    MainServerList m_filteredServers;
    // Per location, in catalogue order: its name and the names its
    // sub-locations show ("Paris"), lower-cased.
    QList<QStringList> m_searchableNames;
    MainServerList m_favoriteServers;
    bool m_isLoadingServers = false;
    quint64 m_answerTurns = 0; // answers (and failures) come in, counted
    QString m_searchText;
    bool m_isSearching = false;
    QString m_searchInput;
};
