/*
 * Converts the server catalogue between JSON and its structs. Reading goes down the tree from
 * readLocationList() through MainServer, SubServer, VpsGroup and VpsServer to Group, and writing
 * follows the same path through the toJson() methods. Nested lists go through readList() and
 * writeList(), while locations have their own pair because they are held by shared pointer. Only
 * Group can refuse its input, so a refusal costs that group alone and the host around it is kept.
 */
#include "models/server_model.h"

#include "core/devlog.h"
#include "core/json_read.h"

#include <type_traits>

using namespace jsonread;

namespace {

// A record the reader skips; kept out of line, off the readers' hot loops.
[[gnu::cold, gnu::noinline]] void logSkipped(const char *errorLine, const QString &reason)
{
    devlog::warn(lcCatalogue(), QString::fromLatin1(errorLine) + reason);
}

// Lets readList() tell at compile time whether a type's fromJson() can fail: true for a Result of
// something, false for everything else.
template <typename>
inline constexpr bool isResult = false;
template <typename T>
inline constexpr bool isResult<Result<T>> = true;

// Reads every object element of an array as R; an element R refuses is left
// out with its log line, anything that is not an array gives an empty list.
template <typename R>
std::vector<R> readList(const Json &value, const char *errorLine)
{
    std::vector<R> out;
    if (!value.is_array())
        return out;
    out.reserve(value.size());
    for (const Json &element : value) {
        // Elements that are not objects are skipped without a log line, so R::fromJson() sees
        // objects only.
        if (!element.is_object())
            continue;
        // The branch not chosen is discarded at compile time, so types with a plain fromJson()
        // need no error() or dereference.
        if constexpr (isResult<decltype(R::fromJson(element))>) {
            Result<R> read = R::fromJson(element);
            if (read)
                out.push_back(std::move(*read));
            else
                logSkipped(errorLine, read.error());
        } else {
            out.push_back(R::fromJson(element));
        }
    }
    return out;
}

template <typename R>
Json writeList(const std::vector<R> &items)
{
    // Starting from an explicit array makes an empty vector write as [] and not null.
    Json array = Json::array();
    for (const R &item : items)
        array.push_back(item.toJson());
    return array;
}

// A missing or null platform counts as on, which matches the defaults in Platforms.
bool platformSwitch(const Json &v)
{
    return v.is_null() ? true : switchValue(v);
}

} // namespace

Result<Group> Group::fromJson(const Json &json)
{
    Group g;
    // The qualifier is needed: inside a member function, plain id would find the field Group::id
    // before the function.
    g.id = jsonread::id(member(json, "id"));
    g.name = text(member(json, "name"));
    const Json &pivotRole = member(json, "pivot_role");
    const Json &pivot = member(json, "pivot");
    // The flat "pivot_role" wins over the nested "pivot". toJson() writes only the flat form, so
    // {"pivot": {"role": "x"}} goes out as "pivot_role": "x" and the next read takes this first
    // branch.
    if (!pivotRole.is_null()) {
        g.pivotRole = text(pivotRole);
    } else if (!pivot.is_null()) {
        if (!pivot.is_object())
            return failure(QStringLiteral("pivot is not an object"));
        g.pivotRole = text(member(pivot, "role"));
    }
    return g;
}

Json Group::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["name"] = toStd(name);
    j["pivot_role"] = toStd(pivotRole);
    return j;
}

VpsServer VpsServer::fromJson(const Json &json)
{
    VpsServer s;
    s.id = number(member(json, "id"));
    s.name = text(member(json, "name"));
    const Json &ip = member(json, "ip_address");
    // The fallback to "ip" applies only when "ip_address" is missing or null, not when it is an
    // empty string. toJson() writes "ip_address" alone.
    s.ipAddress = text(ip.is_null() ? member(json, "ip") : ip);
    s.domain = text(member(json, "domain"));
    s.port = number(member(json, "port"));
    s.status = switchValue(member(json, "status"));
    s.cpuUsage = number(member(json, "cpu_usage"));
    s.ramUsage = number(member(json, "ram_usage"));
    s.diskUsage = number(member(json, "disk_usage"));
    s.totalMbitPerS = real(member(json, "total_mbit_per_s"));
    s.healthScore = number(member(json, "health_score"));
    s.bandwidth = number(member(json, "bandwidth"));
    s.bandwidthLimitPerSecond = number(member(json, "bandwidth_limit_per_second"));
    s.ramLimit = number(member(json, "ram_limit"));
    s.cpuLimit = number(member(json, "cpu_limit"));
    s.diskLimit = number(member(json, "disk_limit"));
    s.role = text(member(json, "role"));
    s.latency = optionalNumber(member(json, "latency"));
    s.groups = readList<Group>(member(json, "groups"), "Error parsing Group: ");
    s.createdAt = text(member(json, "created_at"));
    s.updatedAt = text(member(json, "updated_at"));
    return s;
}

Json VpsServer::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["name"] = toStd(name);
    j["ip_address"] = toStd(ipAddress);
    j["domain"] = toStd(domain);
    j["port"] = port;
    j["status"] = status;
    j["cpu_usage"] = cpuUsage;
    j["ram_usage"] = ramUsage;
    j["disk_usage"] = diskUsage;
    j["total_mbit_per_s"] = totalMbitPerS;
    j["health_score"] = healthScore;
    j["bandwidth"] = bandwidth;
    j["bandwidth_limit_per_second"] = bandwidthLimitPerSecond;
    j["ram_limit"] = ramLimit;
    j["cpu_limit"] = cpuLimit;
    j["disk_limit"] = diskLimit;
    j["role"] = toStd(role);
    // An unknown latency is written as null, which keeps it apart from a measured 0.
    j["latency"] = latency ? Json(*latency) : Json(nullptr);
    j["groups"] = writeList(groups);
    j["created_at"] = toStd(createdAt);
    j["updated_at"] = toStd(updatedAt);
    return j;
}

VpsGroup VpsGroup::fromJson(const Json &json)
{
    VpsGroup g;
    g.id = jsonread::id(member(json, "id"));
    g.name = text(member(json, "name"));
    g.servers = readList<VpsServer>(member(json, "servers"), "Error parsing VPS server: ");
    g.createdAt = text(member(json, "created_at"));
    g.updatedAt = text(member(json, "updated_at"));
    return g;
}

Json VpsGroup::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["name"] = toStd(name);
    j["servers"] = writeList(servers);
    j["created_at"] = toStd(createdAt);
    j["updated_at"] = toStd(updatedAt);
    return j;
}

QString SubServer::displayName() const
{
    const qsizetype comma = name.indexOf(QLatin1Char(','));
    // Only the cut form is trimmed; a name without a comma is returned exactly as stored, and one
    // that starts with a comma gives an empty string.
    return comma < 0 ? name : name.left(comma).trimmed();
}

SubServer SubServer::fromJson(const Json &json)
{
    SubServer s;
    s.id = jsonread::id(member(json, "id"));
    s.serverId = jsonread::id(member(json, "server_id"));
    s.name = text(member(json, "name"));
    s.status = flag(member(json, "status"));
    const Json &group = member(json, "vps_group");
    // Any other value leaves the default group, with id 0 and no servers, which toJson() then
    // writes out as an object.
    if (group.is_object())
        s.vpsGroup = VpsGroup::fromJson(group);
    return s;
}

Json SubServer::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["server_id"] = serverId;
    j["name"] = toStd(name);
    j["status"] = status;
    j["vps_group"] = vpsGroup.toJson();
    return j;
}

Platforms Platforms::fromJson(const Json &json)
{
    Platforms p;
    p.android = platformSwitch(member(json, "android"));
    p.ios = platformSwitch(member(json, "ios"));
    p.macos = platformSwitch(member(json, "macos"));
    p.windows = platformSwitch(member(json, "windows"));
    p.tv = platformSwitch(member(json, "tv"));
    return p;
}

Json Platforms::toJson() const
{
    Json j = Json::object();
    j["android"] = android;
    j["ios"] = ios;
    j["macos"] = macos;
    j["windows"] = windows;
    j["tv"] = tv;
    return j;
}

MainServer MainServer::fromJson(const Json &json)
{
    MainServer m;
    m.id = jsonread::id(member(json, "id"));
    m.image = text(member(json, "image"));
    m.name = text(member(json, "name"));
    const Json &platforms = member(json, "platforms");
    if (platforms.is_object())
        m.platforms = Platforms::fromJson(platforms);
    m.type = text(member(json, "type"));
    m.status = flag(member(json, "status"));
    m.createdAt = text(member(json, "created_at"));
    m.subServers = readList<SubServer>(member(json, "sub_servers"), "Error parsing sub_server: ");
    return m;
}

Json MainServer::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["image"] = toStd(image);
    j["name"] = toStd(name);
    j["platforms"] = platforms.toJson();
    j["type"] = toStd(type);
    j["status"] = status;
    j["created_at"] = toStd(createdAt);
    j["sub_servers"] = writeList(subServers);
    return j;
}

// Each call makes new MainServer objects, so an edit to a record from one read doesn't show in a
// list from another. A value that is not an array gives the same empty list as []; a caller that
// must tell them apart checks is_array() itself, as CatalogueReply::fromJson() does.
MainServerList readLocationList(const Json &array)
{
    MainServerList out;
    if (!array.is_array())
        return out;
    out.reserve(qsizetype(array.size()));
    for (const Json &element : array) {
        if (!element.is_object())
            continue;
        out.append(std::make_shared<MainServer>(MainServer::fromJson(element)));
    }
    return out;
}

Json writeLocationList(const MainServerList &servers)
{
    Json array = Json::array();
    // Each pointer is dereferenced here, so the list must hold no null entry.
    for (const MainServerPtr &s : servers)
        array.push_back(s->toJson());
    return array;
}

// The order counts: the same locations in another sequence compare as different. The comparison
// reaches down to each host's latency, so lists that differ only in a probe result are unequal
// too.
bool sameLocations(const MainServerList &a, const MainServerList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Comparing the pointers themselves would call two reads of the same JSON different,
        // because each read allocates its own objects.
        if (!(*a[i] == *b[i]))
            return false;
    }
    return true;
}

// Uses the "servers" key that CatalogueReply looks for first, so CatalogueReply::fromJson() can
// read the written form back.
Json ServerResponse::toJson() const
{
    Json j = Json::object();
    j["status"] = status;
    j["servers"] = writeLocationList(servers);
    return j;
}
