#include "controller/server_catalogue.h"

#include <QHostAddress>

#include "api/service_api.h"
#include "core/detached.h"
#include "core/devlog.h"
#include "core/json_read.h"
#include "core/observable.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "tunnel_protocol/strict_values.h"
#include "models/catalogue_reply.h"

#include <algorithm>
#include <random>

ServerCatalogue::ServerCatalogue(Store &store, ServiceApi &api, QObject *parent)
    : QObject(parent), m_store(store), m_api(api)
{
}

void ServerCatalogue::setIsLoadingServers(bool loading)
{
    assignAndNotify(m_isLoadingServers, loading, this, &ServerCatalogue::isLoadingServersChanged);
}

void ServerCatalogue::setCatalogue(ServerResponse response)
{
    m_serverResponse = std::move(response);
    m_filteredServers = m_serverResponse.servers;
    // Lower-cased once here rather than on every keystroke.
    m_searchableNames.clear();
    m_searchableNames.reserve(m_serverResponse.servers.size());
    for (const MainServerPtr &location : std::as_const(m_serverResponse.servers)) {
        QStringList names{location->name.toLower()};
        for (const SubServer &sub : location->subServers)
            names.append(sub.displayName().toLower());
        m_searchableNames.append(std::move(names));
    }
    emit serverResponseChanged();
    emit filteredServersChanged();
}

void ServerCatalogue::showAll()
{
    m_filteredServers = m_serverResponse.servers;
    emit filteredServersChanged();
}

QCoro::Task<void> ServerCatalogue::getServers()
{
    setIsLoadingServers(true);
    co_await m_store.open();
    const HttpResponse response = co_await m_api.servers();
    if (!response.received) {
        if (response.timedOut) {
            devlog::write(lcCatalogue(), QStringLiteral("Server fetch timeout - loading from cache"));
            if (m_store.contains(QString(keys::servers)))
                devlog::write(lcCatalogue(), QStringLiteral("Loading servers from cache"));
        }
        devlog::warn(lcCatalogue(), QStringLiteral("Error fetching servers: ") + response.errorDescription());
        restoreFromCache();
        setIsLoadingServers(false);
        co_return;
    }
    // A large catalogue is megabytes: its start says enough.
    devlog::write(lcCatalogue(), QStringLiteral("Server response: ") + devlog::excerpt(response.body));
    // An error answer (a 401 after the token expired, a 500 with a JSON
    // body) is no catalogue: the one shown and its cache stay.
    if (!response.succeeded()) {
        devlog::warn(lcCatalogue(), QStringLiteral("Error fetching servers: HTTP status ") + QString::number(response.status));
        restoreFromCache();
        setIsLoadingServers(false);
        co_return;
    }
    CatalogueReply reply = CatalogueReply::read(response.body);
    switch (reply.kind) {
    case CatalogueReply::Kind::refused:
        devlog::warn(lcCatalogue(), QStringLiteral("Error fetching servers: ") + reply.why);
        restoreFromCache();
        break;
    case CatalogueReply::Kind::nothing:
        break;
    case CatalogueReply::Kind::catalogue:
        setCatalogue(std::move(reply.response));
        detached(&m_store, &Store::write, QString(keys::servers), dumpJsonText(writeLocationList(m_serverResponse.servers)));
        break;
    case CatalogueReply::Kind::other:
        showAll();
        detached(&m_store, &Store::write, QString(keys::servers), dumpJsonText(writeLocationList(m_serverResponse.servers)));
        break;
    }
    setIsLoadingServers(false);
}

void ServerCatalogue::restoreFromCache()
{
    const Json *cached = m_store.find(QString(keys::servers));
    if (!cached || cached->is_null())
        return;
    devlog::write(lcCatalogue(), QStringLiteral("Loading servers from cache"));
    const std::optional<Json> list =
        cached->is_string() ? parseJsonText(cached->get_ref<const std::string &>()) : std::nullopt;
    if (!list || !list->is_array()) {
        devlog::warn(lcCatalogue(), QStringLiteral("Error loading from cache: the cached catalogue is not a JSON array"));
        return;
    }
    for (const Json &element : *list) {
        if (!element.is_object()) {
            devlog::warn(lcCatalogue(), QStringLiteral("Error loading from cache: an element is not an object"));
            return;
        }
    }
    ServerResponse response;
    response.status = true;
    response.servers = readLocationList(*list);
    setCatalogue(std::move(response));
}

void ServerCatalogue::toggleFavorite(const MainServerPtr &location)
{
    const auto sameId = [&](const MainServerPtr &f) { return f->id == location->id; };
    if (std::any_of(m_favoriteServers.cbegin(), m_favoriteServers.cend(), sameId))
        m_favoriteServers.removeIf(sameId);
    else
        m_favoriteServers.append(location);
    emit favoriteServersChanged();
    detached(&m_store, &Store::write, QString(keys::favoriteServers), writeLocationList(m_favoriteServers));
}

void ServerCatalogue::loadFavorites()
{
    const Json stored = m_store.read(QString(keys::favoriteServers));
    if (stored.is_null()) {
        devlog::write(lcCatalogue(), QStringLiteral("No favorite servers found in storage"));
        return;
    }
    const bool readable = stored.is_array()
        && std::all_of(stored.begin(), stored.end(), [](const Json &e) { return e.is_object(); });
    if (!readable) {
        devlog::warn(lcCatalogue(), QStringLiteral("Error loading favorite servers: the stored value is not a list of locations"));
        m_favoriteServers.clear();
        emit favoriteServersChanged();
        detached(&m_store, &Store::write, QString(keys::favoriteServers), Json::array());
        return;
    }
    m_favoriteServers = readLocationList(stored);
    emit favoriteServersChanged();
    devlog::write(lcCatalogue(), QStringLiteral("Loaded ") + QString::number(m_favoriteServers.size()) + QStringLiteral(" favorite servers"));
}

void ServerCatalogue::forgetFavorites()
{
    m_favoriteServers.clear();
    emit favoriteServersChanged();
}

void ServerCatalogue::setSearchText(const QString &text)
{
    m_searchText = text;
    emit searchTextChanged();
    setIsSearching(true);
    filterServers();
}

void ServerCatalogue::setIsSearching(bool searching)
{
    assignAndNotify(m_isSearching, searching, this, &ServerCatalogue::isSearchingChanged);
}

void ServerCatalogue::setSearchInput(const QString &text)
{
    assignAndNotify(m_searchInput, text, this, &ServerCatalogue::searchInputChanged);
}

void ServerCatalogue::closeSearch()
{
    setSearchInput(QString());
    setIsSearching(false);
    showAll();
}

void ServerCatalogue::filterServers()
{
    const bool searching = !m_searchText.isEmpty();
    if (searching) {
        // Full Unicode lower-casing, independent of the user's locale.
        const QString needle = m_searchText.toLower();
        MainServerList matches;
        const MainServerList &all = m_serverResponse.servers;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const QStringList &names = m_searchableNames.at(i);
            if (std::any_of(names.cbegin(), names.cend(), [&needle](const QString &name) { return name.contains(needle); }))
                matches.append(all.at(i));
        }
        m_filteredServers = std::move(matches);
    } else {
        m_filteredServers = m_serverResponse.servers;
    }
    emit filteredServersChanged();
    setIsSearching(searching);
}

namespace {

bool isAddress(const QString &text)
{
    return strict::isIpv4(text) || strict::isIpv6(text);
}

// The host'th host of a sub-location; empty when there is no such host.
ChosenHost hostAt(const MainServerList &locations, int location, int subLocation, size_t host = 0)
{
    const MainServer &place = *locations.at(location);
    const auto &hosts = place.subServers.at(size_t(subLocation)).vpsGroup.servers;
    if (host >= hosts.size())
        return {location, subLocation, place.name, {}, {}};
    const VpsServer &server = hosts.at(host);
    const QString address = isAddress(server.domain) ? server.domain
                            : isAddress(server.ipAddress) ? server.ipAddress
                                                           : QString();
    return {location, subLocation, place.name, server.domain, address};
}

} // namespace

std::optional<ChosenHost> ServerCatalogue::chooseHost(int location) const
{
    const MainServerList &locations = m_serverResponse.servers;
    if (locations.isEmpty() || location < 0 || location >= locations.size()) {
        devlog::write(lcConnection(), QStringLiteral("No servers available or index out of bounds"));
        return std::nullopt;
    }
    const MainServerPtr &place = locations.at(location);
    if (place->subServers.empty()) {
        devlog::write(lcConnection(), QStringLiteral("No subservers found for selected server"));
        return std::nullopt;
    }
    std::random_device seed;
    std::mt19937 generator(seed());
    std::uniform_int_distribution<size_t> pick(0, place->subServers.size() - 1);
    ChosenHost host = hostAt(locations, location, int(pick(generator)));
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

QList<ChosenHost> ServerCatalogue::hostsFor(const ChosenHost &current) const
{
    QList<ChosenHost> hosts{current};
    const MainServerList &locations = m_serverResponse.servers;
    if (current.location < 0 || current.location >= locations.size())
        return hosts;
    const int subLocations = int(locations.at(current.location)->subServers.size());
    for (int sub = 0; sub < subLocations; ++sub) {
        const size_t count = locations.at(current.location)->subServers.at(size_t(sub)).vpsGroup.servers.size();
        for (size_t i = 0; i < count; ++i) {
            const ChosenHost other = hostAt(locations, current.location, sub, i);
            const bool known = std::any_of(hosts.cbegin(), hosts.cend(),
                                           [&](const ChosenHost &host) { return host.domain == other.domain; });
            if (!other.isEmpty() && !known)
                hosts << other;
        }
    }
    return hosts;
}

ChosenHost ServerCatalogue::hostNamed(const QString &domain) const
{
    const MainServerList &locations = m_serverResponse.servers;
    for (int location = 0; location < locations.size(); ++location) {
        const auto &groups = locations.at(location)->subServers;
        for (size_t sub = 0; sub < groups.size(); ++sub)
            for (size_t i = 0; i < groups.at(sub).vpsGroup.servers.size(); ++i)
                if (groups.at(sub).vpsGroup.servers.at(i).domain == domain)
                    return hostAt(locations, location, int(sub), i);
    }
    return {-1, -1, {}, domain, isAddress(domain) ? domain : QString()};
}

QStringList ServerCatalogue::agentAddresses() const
{
    QStringList agents;
    for (const MainServerPtr &location : m_serverResponse.servers)
        for (const SubServer &sub : location->subServers)
            for (const VpsServer &server : sub.vpsGroup.servers) {
                for (const QString &address : {server.ipAddress, server.domain}) {
                    const QHostAddress literal(address);
                    if (literal.isNull())
                        continue;
                    const QString agent = literal.protocol() == QAbstractSocket::IPv6Protocol
                        ? QLatin1Char('[') + literal.toString() + QStringLiteral("]:5000")
                        : literal.toString() + QStringLiteral(":5000");
                    if (!agents.contains(agent))
                        agents << agent;
                }
            }
    return agents;
}

QCoro::Task<void> ServerCatalogue::pingAllServers(Probe probe)
{
    setIsLoadingServers(true);
    devlog::write(lcLatency(), QStringLiteral("Pinging all servers..."));
    // The run walks the catalogue as it was when it started; the records are
    // shared, so a location dropped by a reload meanwhile stays alive.
    const MainServerList locations = m_serverResponse.servers;
    for (const MainServerPtr &location : locations) {
        for (SubServer &sub : location->subServers) {
            if (sub.vpsGroup.servers.empty()) {
                devlog::warn(lcLatency(), QStringLiteral("Error pinging servers: RangeError: the host group of \"")
                              + sub.name + QStringLiteral("\" lists no host"));
                setIsLoadingServers(false);
                co_return;
            }
            const QString address = sub.vpsGroup.servers.front().ipAddress;
            const int latency = address.isEmpty() ? 999 : co_await probe(address);
            // The record may have been reshaped while the probe ran.
            if (!sub.vpsGroup.servers.empty())
                sub.vpsGroup.servers.front().latency = latency;
        }
    }
    setIsLoadingServers(false);
}
