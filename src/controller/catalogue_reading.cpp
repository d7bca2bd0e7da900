/*
 * Turns the service's answer, or the text cached from an earlier one, into location records with
 * their lower-cased search names. The cache text is written from the records, so the reader gets
 * back the form that the writer produced.
 */
#include "controller/catalogue_reading.h"

#include "core/devlog.h"
#include "core/json.h"

#include <algorithm>

SearchNames searchNamesOf(const MainServerList &locations)
{
    SearchNames out;
    out.reserve(locations.size());
    for (const MainServerPtr &location : locations) {
        // Full Unicode lower-casing, independent of the user's locale.
        QStringList names{location->name.toLower()};
        // The location's own name is always first, and each list sits at its location's index.
        for (const SubServer &sub : location->subServers)
            names.append(sub.displayName().toLower());
        out.append(std::move(names));
    }
    return out;
}

CatalogueAnswer readCatalogueAnswer(const QByteArray &body, bool succeeded)
{
    // A large catalogue is megabytes: its start says enough.
    devlog::write(lcCatalogue(), QStringLiteral("Server response: ") + devlog::excerpt(body));
    CatalogueAnswer answer;
    // A failed answer is logged, then returned with its fields left at their defaults.
    if (!succeeded)
        return answer;
    answer.reply = CatalogueReply::read(body);
    if (answer.reply.kind == CatalogueReply::Kind::catalogue) {
        answer.cacheText = dumpJsonText(writeLocationList(answer.reply.response.servers));
        answer.searchNames = searchNamesOf(answer.reply.response.servers);
    }
    return answer;
}

CachedCatalogue readCachedCatalogue(const std::string &text)
{
    CachedCatalogue cached;
    const std::optional<Json> list = parseJsonText(text);
    if (!list || !list->is_array()) {
        cached.why = QStringLiteral("the cached catalogue is not a JSON array");
        return cached;
    }
    // One bad element makes the whole cache unreadable. An empty array passes, giving a readable
    // catalogue with no locations.
    if (!std::all_of(list->begin(), list->end(), [](const Json &element) { return element.is_object(); })) {
        cached.why = QStringLiteral("an element is not an object");
        return cached;
    }
    cached.readable = true;
    cached.servers = readLocationList(*list);
    cached.searchNames = searchNamesOf(cached.servers);
    return cached;
}
