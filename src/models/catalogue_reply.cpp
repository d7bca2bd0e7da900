/*
 * Sorts the service's answer into one of the four kinds and, where it finds locations, parses
 * them. read() handles the raw bytes and passes valid JSON to fromJson(), which unwraps an object
 * through locationsMember() and leaves the elements to readLocationList().
 */
#include "models/catalogue_reply.h"

#include "core/json_read.h"

using jsonread::member;

namespace {

// Where an envelope keeps its locations.
const Json &locationsMember(const Json &json)
{
    // The first key that is not null wins, so {"data": {"servers": [...]}} falls through to "data"
    // and then steps into its inner "servers". The result is a reference, not a copy.
    const Json *value = &member(json, "servers");
    if (value->is_null())
        value = &member(json, "data");
    if (value->is_null())
        value = &member(json, "server");
    if (value->is_object() && !member(*value, "servers").is_null())
        value = &member(*value, "servers");
    return *value;
}

CatalogueReply refused(QString why)
{
    CatalogueReply reply;
    reply.kind = CatalogueReply::Kind::refused;
    reply.why = std::move(why);
    return reply;
}

} // namespace

CatalogueReply CatalogueReply::read(const QByteArray &body)
{
    if (body.isEmpty())
        return {};
    const std::optional<Json> json = parseJson(body);
    if (!json)
        return refused(QStringLiteral("FormatException: the answer is not JSON"));
    return fromJson(*json);
}

CatalogueReply CatalogueReply::fromJson(const Json &json)
{
    CatalogueReply reply;
    if (json.is_array()) {
        reply.kind = Kind::catalogue;
        reply.response.servers = readLocationList(json);
        return reply;
    }
    if (!json.is_object()) {
        reply.kind = json.is_null() ? Kind::nothing : Kind::other;
        return reply;
    }
    const Json &locations = locationsMember(json);
    reply.response.servers = readLocationList(locations);
    reply.response.status = jsonread::flag(member(json, "status"));
    // An explicit "status": false empties the catalogue, as the service
    // means it to.
    if (locations.is_array() || jsonread::saysStatusFalse(json)) {
        reply.kind = Kind::catalogue;
    } else {
        // The server list is empty here, since readLocationList() returns nothing for a value that
        // is not an array.
        reply.kind = Kind::refused;
        reply.why = QStringLiteral("the answer holds no catalogue");
    }
    return reply;
}
