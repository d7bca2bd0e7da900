// Vpncontroller: loading and caching the catalogue and the documents,
// favourites and search.
#include "controller/vpn_controller.h"

#include "core/detached.h"
#include "core/devlog.h"
#include "core/json_read.h"
#include "core/store.h"
#include "core/store_keys.h"

#include <QDateTime>

namespace {
// Local time as YYYY-MM-DDTHH:MM:SS.mmm, with three more digits of
// microseconds only when they are not zero (never, with millisecond clocks).
QString isoLocalNow()
{
    // The text carries no offset from UTC, so it reads as a time only by the clock of the machine
    // that wrote it.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}
} // namespace

// Signals only a real change, so a caller may set the same value again without waking the views.
void Vpncontroller::setIsLoadingServers(bool loading)
{
    if (m_isLoadingServers == loading)
        return;
    m_isLoadingServers = loading;
    emit isLoadingServersChanged();
}

// The one place where a new catalogue comes in. The response, the unfiltered list and the
// lower-cased names are all replaced before the first signal goes out, so a slot that runs on
// either signal finds the three in step.
void Vpncontroller::setCatalogue(ServerResponse response)
{
    m_serverResponse = std::move(response);
    m_filteredServers = m_serverResponse.servers;
    // Lower-cased once here rather than on every keystroke.
    m_searchableNames.clear();
    // One name per location, in the catalogue's order: filterServers uses the same index for both
    // lists, so a location must not be skipped here, nor the servers changed elsewhere without
    // rebuilding the names.
    m_searchableNames.reserve(m_serverResponse.servers.size());
    for (const MainServerPtr &location : std::as_const(m_serverResponse.servers))
        m_searchableNames.append(location->name.toLower());
    emit serverResponseChanged();
    emit filteredServersChanged();
}

// Fetches the catalogue and caches it. When no answer comes, or it is an error or unusable, the
// cached catalogue is put back instead, and each way out clears the loading flag.
QCoro::Task<void> Vpncontroller::getServers()
{
    setIsLoadingServers(true);
    // Opened before the request because both outcomes need the store: a failure reads the cache
    // from it, a success writes to it.
    co_await m_store.open();
    const HttpResponse response = co_await m_api.servers();
    // A timeout only adds log lines here; it shares the way back to the cache with the other
    // transport errors.
    if (!response.received) {
        if (response.timedOut) {
            devlog::write(lcCatalogue(), QStringLiteral("Server fetch timeout - loading from cache"));
            if (m_store.contains(QString(keys::servers)))
                devlog::write(lcCatalogue(), QStringLiteral("Loading servers from cache"));
        }
        devlog::warn(lcCatalogue(), QStringLiteral("Error fetching servers: ") + response.errorDescription());
        restoreServersFromCache();
        setIsLoadingServers(false);
        co_return;
    }
    devlog::write(lcCatalogue(), QStringLiteral("Server response: ") + QString::fromUtf8(response.body));
    // An error answer (a 401 after the token expired, a 500 with a JSON
    // body) is no catalogue: the one shown and its cache stay.
    if (!response.succeeded()) {
        devlog::warn(lcCatalogue(), QStringLiteral("Error fetching servers: HTTP status ") + QString::number(response.status));
        restoreServersFromCache();
        setIsLoadingServers(false);
        co_return;
    }
    // A successful answer with an empty body changes neither the catalogue nor the cache; only the
    // loading flag is cleared.
    if (!response.body.isEmpty()) {
        const std::optional<Json> body = parseJson(response.body);
        if (!body) {
            devlog::warn(lcCatalogue(), QStringLiteral("Error fetching servers: FormatException: the answer is not JSON"));
            restoreServersFromCache();
        // An explicit "status": false empties the catalogue, as the service
        // means it to.
        } else if (body->is_object() && !ServerResponse::holdsCatalogue(*body) && !jsonread::saysStatusFalse(*body)) {
            devlog::warn(lcCatalogue(), QStringLiteral("Error fetching servers: the answer holds no catalogue"));
            restoreServersFromCache();
        } else if (!body->is_null()) {
            // A JSON null does not get this far: it leaves the catalogue and the cache as they
            // are.
            if (body->is_object()) {
                setCatalogue(ServerResponse::fromJson(*body));
            } else if (body->is_array()) {
                // A bare array is wrapped so that fromJson meets a single shape: [a, b] becomes
                // {"servers": [a, b], "status": true}.
                Json envelope = Json::object();
                envelope["servers"] = *body;
                envelope["status"] = true;
                setCatalogue(ServerResponse::fromJson(envelope));
            } else {
                // A bare number, string or boolean holds no locations. The catalogue stays, the
                // list shown goes back to all of it, and the write below stores the same locations
                // again.
                m_filteredServers = m_serverResponse.servers;
                emit filteredServersChanged();
            }
            // Stored as JSON text, not as a JSON array; restoreServersFromCache accepts nothing
            // but a string under this key, so the two must change together. The write is detached,
            // so loading ends without waiting for it.
            detached(&m_store, &Store::write, QString(keys::servers), dumpJsonText(writeLocationList(m_serverResponse.servers)));
        }
    }
    setIsLoadingServers(false);
}

// All or nothing: the cached list is checked in full before setCatalogue is called, so an absent
// or unreadable cache leaves the present catalogue in place.
void Vpncontroller::restoreServersFromCache()
{
    const Json *cached = m_store.find(QString(keys::servers));
    if (!cached || cached->is_null())
        return;
    devlog::write(lcCatalogue(), QStringLiteral("Loading servers from cache"));
    // A stored value that is not a string gives nullopt and so ends in the same warning as text
    // that does not parse.
    const std::optional<Json> list =
        cached->is_string() ? parseJsonText(cached->get_ref<const std::string &>()) : std::nullopt;
    if (!list || !list->is_array()) {
        devlog::warn(lcCatalogue(), QStringLiteral("Error loading from cache: the cached catalogue is not a JSON array"));
        return;
    }
    // Checked before readLocationList sees the list. One element of the wrong kind rejects the
    // whole cache, not just that element.
    for (const Json &element : *list) {
        if (!element.is_object()) {
            devlog::warn(lcCatalogue(), QStringLiteral("Error loading from cache: an element is not an object"));
            return;
        }
    }
    // The cache keeps the locations alone, without the envelope, so the status has to be set by
    // hand.
    ServerResponse response;
    response.status = true;
    response.servers = readLocationList(*list);
    setCatalogue(std::move(response));
}

// Fetches the three documents. Until a 200 with a JSON object has arrived nothing is touched, so a
// failed fetch keeps the texts already shown.
QCoro::Task<void> Vpncontroller::getOptions()
{
    const HttpResponse response = co_await m_api.options();
    if (!response.received) {
        if (response.timedOut)
            devlog::write(lcCatalogue(), QStringLiteral("Options fetch timeout"));
        devlog::warn(lcCatalogue(), QStringLiteral("Error fetching options: ") + response.errorDescription());
        co_return;
    }
    if (response.status != 200)
        co_return;
    const std::optional<Json> body = parseJson(response.body);
    if (!body || !body->is_object()) {
        devlog::warn(lcCatalogue(), QStringLiteral("Error fetching options: FormatException: the answer is not a JSON object"));
        co_return;
    }
    // The texts are set and announced before the store is opened, so the views need not wait for
    // it.
    m_tosText = jsonread::text(jsonread::member(*body, "tos"));
    m_privacyPolicyText = jsonread::text(jsonread::member(*body, "privacy_policy"));
    m_aboutUsText = jsonread::text(jsonread::member(*body, "about_us"));
    emit documentsChanged();
    co_await m_store.open();
    detached(&m_store, &Store::write, QString(keys::cachedTos), toStd(m_tosText));
    detached(&m_store, &Store::write, QString(keys::cachedPrivacyPolicy), toStd(m_privacyPolicyText));
    detached(&m_store, &Store::write, QString(keys::cachedAboutUs), toStd(m_aboutUsText));
    // loadOptionsFromCache takes this entry as the sign that options were ever cached, so it
    // belongs with the three texts.
    detached(&m_store, &Store::write, QString(keys::optionsLastFetched), toStd(isoLocalNow()));
    devlog::write(lcCatalogue(), QStringLiteral("Options cached successfully"));
}

// Replaces all three texts with what the store holds and signals once. Unlike getOptions it does
// not open the store itself. The time of the last fetch only decides which line is logged; old
// texts are not turned away.
void Vpncontroller::loadOptionsFromCache()
{
    auto cachedText = [this](QLatin1StringView key) { return jsonread::text(m_store.read(QString(key))); };
    m_tosText = cachedText(keys::cachedTos);
    m_privacyPolicyText = cachedText(keys::cachedPrivacyPolicy);
    m_aboutUsText = cachedText(keys::cachedAboutUs);
    emit documentsChanged();
    if (!m_store.contains(QString(keys::optionsLastFetched)))
        devlog::write(lcCatalogue(), QStringLiteral("No cached options found"));
    else
        devlog::write(lcCatalogue(), QStringLiteral("Options loaded from cache (last fetched: ") + cachedText(keys::optionsLastFetched) + QStringLiteral(")"));
}

// Compares ids, not pointers, because a reloaded catalogue may bring the same location as another
// object. With favourites 3 and 7, toggling 7 leaves 3, and toggling 9 then gives 3, 9. The
// location must not be null.
void Vpncontroller::toggleFavorite(const MainServerPtr &location)
{
    const auto sameId = [&](const MainServerPtr &f) { return f->id == location->id; };
    if (std::any_of(m_favoriteServers.cbegin(), m_favoriteServers.cend(), sameId))
        m_favoriteServers.removeIf(sameId);
    else
        m_favoriteServers.append(location);
    emit favoriteServersChanged();
    // The whole list is written each time, as a JSON array and not as text like the catalogue;
    // loadFavorites expects exactly that.
    detached(&m_store, &Store::write, QString(keys::favoriteServers), writeLocationList(m_favoriteServers));
}

void Vpncontroller::loadFavorites()
{
    const Json stored = m_store.read(QString(keys::favoriteServers));
    // Nothing stored is no error: the list in memory stays and no signal goes out.
    if (stored.is_null()) {
        devlog::write(lcCatalogue(), QStringLiteral("No favorite servers found in storage"));
        return;
    }
    // An empty array passes, since all_of holds for no elements; it loads as an empty list and is
    // not treated as damage.
    const bool readable = stored.is_array()
        && std::all_of(stored.begin(), stored.end(), [](const Json &e) { return e.is_object(); });
    if (!readable) {
        devlog::warn(lcCatalogue(), QStringLiteral("Error loading favorite servers: the stored value is not a list of locations"));
        m_favoriteServers.clear();
        emit favoriteServersChanged();
        // Overwrites the unreadable value, so that the next load finds a valid empty list instead
        // of the same error.
        detached(&m_store, &Store::write, QString(keys::favoriteServers), Json::array());
        return;
    }
    m_favoriteServers = readLocationList(stored);
    emit favoriteServersChanged();
    devlog::write(lcCatalogue(), QStringLiteral("Loaded ") + QString::number(m_favoriteServers.size()) + QStringLiteral(" favorite servers"));
}

// Turns searching on first and leaves the last word to filterServers, which turns it off again for
// an empty text.
void Vpncontroller::setSearchText(const QString &text)
{
    m_searchText = text;
    emit searchTextChanged();
    if (!m_isSearching) {
        m_isSearching = true;
        emit isSearchingChanged();
    }
    filterServers();
}

void Vpncontroller::setIsSearching(bool searching)
{
    if (m_isSearching == searching)
        return;
    m_isSearching = searching;
    emit isSearchingChanged();
}

// Holds the text of the input alone; no filtering happens here. That is the work of setSearchText.
void Vpncontroller::setSearchInput(const QString &text)
{
    if (m_searchInput == text)
        return;
    m_searchInput = text;
    emit searchInputChanged();
}

void Vpncontroller::closeSearch()
{
    setSearchInput(QString());
    setIsSearching(false);
    // Set directly and not through filterServers, which would go by m_searchText.
    m_filteredServers = m_serverResponse.servers;
    emit filteredServersChanged();
}

// Rebuilds the list shown from the whole catalogue, not from the last matches, so shortening the
// text brings locations back. A match may sit anywhere in the name: "ger" finds both Germany and
// Algeria.
void Vpncontroller::filterServers()
{
    const bool searching = !m_searchText.isEmpty();
    if (searching) {
        // Full Unicode lower-casing, independent of the user's locale.
        const QString needle = m_searchText.toLower();
        MainServerList matches;
        const MainServerList &all = m_serverResponse.servers;
        // Relies on setCatalogue having built one name per location in this order.
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (m_searchableNames.at(i).contains(needle))
                matches.append(all.at(i));
        }
        m_filteredServers = std::move(matches);
    } else {
        m_filteredServers = m_serverResponse.servers;
    }
    emit filteredServersChanged();
    // Brings the flag in line with the text: on for a non-empty one, off for an empty one.
    if (m_isSearching != searching) {
        m_isSearching = searching;
        emit isSearchingChanged();
    }
}
