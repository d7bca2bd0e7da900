/*
 * Fetches the list of locations, keeps a copy of it in the store, and answers searches,
 * favourites, host choices and latency runs from it. An answer is read on the data worker, then
 * passes through takeAnswer and setCatalogue into the members; a failed or refused one goes
 * through restoreFromCache instead. Each answer takes a number from m_answerTurns, and once read
 * it is shown only if that number is still the latest. Locations are shared records, so the full
 * list, the filtered list and the favourites can point to the same one. The full list and
 * m_searchableNames run in parallel and must change together.
 */
#include "controller/server_catalogue.h"

#include <QHostAddress>

#include "api/service_api.h"
#include "controller/catalogue_reading.h"
#include "core/data_worker.h"
#include "core/detached.h"
#include "core/devlog.h"
#include "core/json_read.h"
#include "core/observable.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "tunnel_protocol/strict_values.h"
#include "models/catalogue_reply.h"

#include <QPointer>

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
    // Worked out before the move below, after which the list in response can no longer be relied
    // on.
    SearchNames names = searchNamesOf(response.servers);
    setCatalogue(std::move(response), std::move(names));
}

// searchNames must hold one entry per location, in the same order, because filterServers pairs the
// two by index. The members are all replaced before the first signal, so a slot that searches at
// once finds a list and names that match.
void ServerCatalogue::setCatalogue(ServerResponse response, SearchNames searchNames)
{
    // Taking the old list out first keeps its records alive through the assignments below, which
    // would otherwise free them on this thread. By the time they are released, m_filteredServers
    // has let go of them too.
    MainServerList previous = std::exchange(m_serverResponse.servers, {});
    m_serverResponse = std::move(response);
    m_filteredServers = m_serverResponse.servers;
    m_searchableNames = std::move(searchNames);
    emit serverResponseChanged();
    emit filteredServersChanged();
    // The screens show the new list now. Thousands of records take tens of
    // milliseconds to free: the data worker frees those no one holds any
    // more (a favourite, a latency run keep theirs).
    dataworker::release(std::move(previous));
}

void ServerCatalogue::showAll()
{
    m_filteredServers = m_serverResponse.servers;
    emit filteredServersChanged();
}

QCoro::Task<void> ServerCatalogue::getServers()
{
    // Goes null if this object is destroyed while the coroutine waits; testing it after a wait
    // keeps the code from touching members that are gone.
    QPointer self(this);
    setIsLoadingServers(true);
    // The store is opened before the request because the failure paths look up the cached
    // catalogue in it without waiting.
    co_await m_store.open();
    const HttpResponse response = co_await m_api.servers();
    if (!self)
        co_return;
    // Answers take their turn as they arrive; a later one decides, whichever
    // is read first.
    const quint64 turn = ++m_answerTurns;
    // A request that brought no answer has taken a turn as well, so an earlier answer still being
    // read gives way to it.
    if (!response.received) {
        if (response.timedOut) {
            devlog::write(lcCatalogue(), QStringLiteral("Server fetch timeout - loading from cache"));
            if (m_store.contains(QString(keys::servers)))
                devlog::write(lcCatalogue(), QStringLiteral("Loading servers from cache"));
        }
        devlog::warn(lcCatalogue(), QStringLiteral("Error fetching servers: ") + response.errorDescription());
        co_await restoreFromCache(turn);
        if (self)
            setIsLoadingServers(false);
        co_return;
    }
    // The work is named before it is awaited: GCC 12 destroys a lambda's
    // captures twice when the lambda is a temporary inside co_await.
    auto read = [body = response.body, succeeded = response.succeeded()] { return readCatalogueAnswer(body, succeeded); };
    // The closure owns a copy of the body and does not capture this, so the worker can finish
    // reading even if the catalogue object goes away.
    CatalogueAnswer answer = co_await dataworker::run(std::move(read));
    if (!self)
        co_return;
    // An error answer (a 401 after the token expired, a 500 with a JSON
    // body) is no catalogue: the one shown and its cache stay.
    if (!response.succeeded()) {
        devlog::warn(lcCatalogue(), QStringLiteral("Error fetching servers: HTTP status ") + QString::number(response.status));
        co_await restoreFromCache(turn);
        if (self)
            setIsLoadingServers(false);
        co_return;
    }
    // Read while a later answer came in: that one decides what is shown.
    if (turn != m_answerTurns) {
        // Say two fetches overlap: the first answer takes turn 1, the second turn 2. If the second
        // arrives while the first is being read, the first finds 1 != 2 here and is dropped,
        // without being shown or cached.
        setIsLoadingServers(false);
        co_return;
    }
    // Noted now because the next line moves the answer away.
    const bool refused = answer.reply.kind == CatalogueReply::Kind::refused;
    takeAnswer(std::move(answer));
    if (refused)
        co_await restoreFromCache(turn);
    if (self)
        setIsLoadingServers(false);
}

// Runs without a co_await, and none lies between the caller's turn check and this call, so no
// later answer can slip in before the members are set.
void ServerCatalogue::takeAnswer(CatalogueAnswer answer)
{
    CatalogueReply &reply = answer.reply;
    switch (reply.kind) {
    case CatalogueReply::Kind::refused:
        devlog::warn(lcCatalogue(), QStringLiteral("Error fetching servers: ") + reply.why);
        break;
    case CatalogueReply::Kind::nothing:
        break;
    case CatalogueReply::Kind::catalogue:
        setCatalogue(std::move(reply.response), std::move(answer.searchNames));
        // The write is not awaited, as the list is already on show. The cache holds the catalogue
        // as text inside a JSON string, the only form restoreFromCache accepts.
        detached(&m_store, &Store::write, QString(keys::servers), Json(std::move(answer.cacheText)));
        break;
    case CatalogueReply::Kind::other:
        // The list in memory stays, any filter on it is lifted, and the cache is written again
        // from that list rather than from the answer.
        showAll();
        detached(&m_store, &Store::write, QString(keys::servers), dumpJsonText(writeLocationList(m_serverResponse.servers)));
        break;
    }
}

QCoro::Task<void> ServerCatalogue::restoreFromCache(quint64 turn)
{
    // Nothing cached is no error: the catalogue on show stays as it is.
    const Json *cached = m_store.find(QString(keys::servers));
    if (!cached || cached->is_null())
        co_return;
    devlog::write(lcCatalogue(), QStringLiteral("Loading servers from cache"));
    if (!cached->is_string()) {
        devlog::warn(lcCatalogue(), QStringLiteral("Error loading from cache: the cached catalogue is not a JSON array"));
        co_return;
    }
    QPointer self(this);
    // The text is copied out of the store's value here, so the pointer from find is not needed
    // once the coroutine waits and the store may change.
    auto work = [text = cached->get<std::string>()] { return readCachedCatalogue(text); }; // named: see getServers
    CachedCatalogue read = co_await dataworker::run(std::move(work));
    if (!self)
        co_return;
    if (!read.readable) {
        devlog::warn(lcCatalogue(), QStringLiteral("Error loading from cache: ") + read.why);
        co_return;
    }
    if (turn != m_answerTurns)
        co_return; // a later answer decides what is shown
    ServerResponse response;
    // The cache keeps the locations only, so the response around them is built by hand and marked
    // as successful.
    response.status = true;
    response.servers = std::move(read.servers);
    setCatalogue(std::move(response), std::move(read.searchNames));
}

void ServerCatalogue::toggleFavorite(const MainServerPtr &location)
{
    // Favourites are matched by id, not by pointer: those loaded from the store are different
    // objects from the catalogue's records, and a reload makes new records again. Comparing
    // pointers would add a second copy of a location instead of removing it.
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
    // The favourites are stored as a JSON array, unlike the catalogue, which is stored as text. An
    // empty array passes the checks below and gives an empty list.
    const Json stored = m_store.read(QString(keys::favoriteServers));
    if (stored.is_null()) {
        devlog::write(lcCatalogue(), QStringLiteral("No favorite servers found in storage"));
        return;
    }
    // One entry that is not an object makes the whole list unreadable; no part of it is kept.
    const bool readable = stored.is_array()
        && std::all_of(stored.begin(), stored.end(), [](const Json &e) { return e.is_object(); });
    if (!readable) {
        devlog::warn(lcCatalogue(), QStringLiteral("Error loading favorite servers: the stored value is not a list of locations"));
        m_favoriteServers.clear();
        emit favoriteServersChanged();
        // Overwrites the unreadable value, so the next load finds a valid empty list instead of
        // failing again.
        detached(&m_store, &Store::write, QString(keys::favoriteServers), Json::array());
        return;
    }
    m_favoriteServers = readLocationList(stored);
    emit favoriteServersChanged();
    devlog::write(lcCatalogue(), QStringLiteral("Loaded ") + QString::number(m_favoriteServers.size()) + QStringLiteral(" favorite servers"));
}

void ServerCatalogue::forgetFavorites()
{
    // Clears the list in memory only; the stored favourites are not touched here.
    m_favoriteServers.clear();
    emit favoriteServersChanged();
}

void ServerCatalogue::setSearchText(const QString &text)
{
    m_searchText = text;
    emit searchTextChanged();
    // Lasts only while filterServers runs, which then sets the flag by whether the text is empty.
    setIsSearching(true);
    filterServers();
}

void ServerCatalogue::setIsSearching(bool searching)
{
    assignAndNotify(m_isSearching, searching, this, &ServerCatalogue::isSearchingChanged);
}

// Keeps what is typed apart from m_searchText: setting it does not filter, which happens through
// setSearchText.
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

// Rebuilds the filtered list from the full catalogue each time, so a shorter text brings back rows
// that a longer one had removed. A location matches when one of its names contains the text: "PAR"
// becomes "par" and finds "paris". Matches keep catalogue order, and a location appears once
// however many of its names match.
void ServerCatalogue::filterServers()
{
    const bool searching = !m_searchText.isEmpty();
    if (searching) {
        // Lower-cased as the names are (catalogue_reading).
        const QString needle = m_searchText.toLower();
        MainServerList matches;
        const MainServerList &all = m_serverResponse.servers;
        for (qsizetype i = 0; i < all.size(); ++i) {
            // The index is valid for both lists because setCatalogue replaces them together.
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
    // Both location and subLocation must be valid indexes; callers check them or take them from a
    // loop. Only host is tested here.
    const MainServer &place = *locations.at(location);
    const auto &hosts = place.subServers.at(size_t(subLocation)).vpsGroup.servers;
    if (host >= hosts.size())
        return {location, subLocation, place.name, {}, {}};
    const VpsServer &server = hosts.at(host);
    // A domain that is itself an address wins over ipAddress. When neither is one, the address
    // stays empty; names are not resolved here.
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
    // Both bounds are included, so three sub-locations give 0 to 2. The test for an empty list
    // above must come first: size() - 1 on zero would wrap round to the largest size_t.
    std::uniform_int_distribution<size_t> pick(0, place->subServers.size() - 1);
    ChosenHost host = hostAt(locations, location, int(pick(generator)));
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

QList<ChosenHost> ServerCatalogue::hostsFor(const ChosenHost &current) const
{
    // The current host leads even if the catalogue no longer lists it. With a location of -1, as
    // hostNamed gives for an unlisted name, it is the only entry.
    QList<ChosenHost> hosts{current};
    const MainServerList &locations = m_serverResponse.servers;
    if (current.location < 0 || current.location >= locations.size())
        return hosts;
    const int subLocations = int(locations.at(current.location)->subServers.size());
    for (int sub = 0; sub < subLocations; ++sub) {
        const size_t count = locations.at(current.location)->subServers.at(size_t(sub)).vpsGroup.servers.size();
        for (size_t i = 0; i < count; ++i) {
            const ChosenHost other = hostAt(locations, current.location, sub, i);
            // Hosts are told apart by domain, which also keeps the current one from appearing
            // twice. If the location lists a, b and c and the current host is b, the result is b,
            // a, c.
            const bool known = std::any_of(hosts.cbegin(), hosts.cend(),
                                           [&](const ChosenHost &host) { return host.domain == other.domain; });
            if (!other.isEmpty() && !known)
                hosts << other;
        }
    }
    return hosts;
}

// Compares the domain exactly and returns the first match in catalogue order.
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
                // Either field may hold an address, so both are tried; when they hold the same
                // one, the duplicate check below keeps a single entry.
                for (const QString &address : {server.ipAddress, server.domain}) {
                    const QHostAddress literal(address);
                    // QHostAddress only parses the text and looks nothing up, so host names and
                    // empty fields end up null and are skipped.
                    if (literal.isNull())
                        continue;
                    // An IPv6 address needs brackets, or its own colons could not be told from the
                    // one before the port. Using toString() gives different spellings of one
                    // address the same form, so the duplicate check catches them.
                    const QString agent = literal.protocol() == QAbstractSocket::IPv6Protocol
                        ? QLatin1Char('[') + literal.toString() + QStringLiteral("]:5000")
                        : literal.toString() + QStringLiteral(":5000");
                    if (!agents.contains(agent))
                        agents << agent;
                }
            }
    return agents;
}

// Probes run one after another, each awaited before the next. Results are written into the shared
// records, so lists that hold the same record see the new latency without being replaced.
QCoro::Task<void> ServerCatalogue::pingAllServers(Probe probe)
{
    setIsLoadingServers(true);
    devlog::write(lcLatency(), QStringLiteral("Pinging all servers..."));
    // The run walks the catalogue as it was when it started; the records are
    // shared, so a location dropped by a reload meanwhile stays alive.
    const MainServerList locations = m_serverResponse.servers;
    for (const MainServerPtr &location : locations) {
        for (SubServer &sub : location->subServers) {
            // Tested before front() is called, which is undefined on an empty vector. The run ends
            // here, and latencies measured so far stay in their records.
            if (sub.vpsGroup.servers.empty()) {
                devlog::warn(lcLatency(), QStringLiteral("Error pinging servers: RangeError: the host group of \"")
                              + sub.name + QStringLiteral("\" lists no host"));
                setIsLoadingServers(false);
                co_return;
            }
            const QString address = sub.vpsGroup.servers.front().ipAddress;
            // An empty address is not probed and gets 999, the value that stands for no
            // measurement.
            const int latency = address.isEmpty() ? 999 : co_await probe(address);
            // The record may have been reshaped while the probe ran.
            if (!sub.vpsGroup.servers.empty())
                sub.vpsGroup.servers.front().latency = latency;
        }
    }
    setIsLoadingServers(false);
}
