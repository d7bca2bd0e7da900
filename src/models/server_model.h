#pragma once

#include "core/json.h"
#include "core/result.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The server catalogue: locations (MainServer) with sub-locations
// (SubServer), each naming a group of VPN hosts (VpsGroup of VpsServer).
// Reading is tolerant (every field has a default; a bad list element is
// dropped with a log line); writing keeps the service's key order.

struct Group {
    std::int64_t id = 0;
    QString name;
    QString pivotRole;

    // Refuses a "pivot" that is not an object.
    static Result<Group> fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const Group &) const = default;
};

struct VpsServer {
    std::int64_t id = 0;
    QString name;
    QString ipAddress;
    QString domain;
    std::int64_t port = 0;
    bool status = false;
    std::int64_t cpuUsage = 0;
    std::int64_t ramUsage = 0;
    std::int64_t diskUsage = 0;
    double totalMbitPerS = 0.0;
    std::int64_t healthScore = 0;
    std::int64_t bandwidth = 0;
    std::int64_t bandwidthLimitPerSecond = 0;
    std::int64_t ramLimit = 0;
    std::int64_t cpuLimit = 0;
    std::int64_t diskLimit = 0;
    QString role;
    std::optional<std::int64_t> latency; // recorded by latency probing
    std::vector<Group> groups;
    QString createdAt;
    QString updatedAt;

    static VpsServer fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const VpsServer &) const = default;
};

struct VpsGroup {
    std::int64_t id = 0;
    QString name;
    std::vector<VpsServer> servers;
    QString createdAt;
    QString updatedAt;

    static VpsGroup fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const VpsGroup &) const = default;
};

struct SubServer {
    std::int64_t id = 0;
    std::int64_t serverId = 0;
    QString name;
    bool status = false;
    VpsGroup vpsGroup;

    // The part of the name before the first comma, trimmed ("Frankfurt, DE"
    // shows as "Frankfurt"); the whole name when it has no comma.
    QString displayName() const;

    static SubServer fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const SubServer &) const = default;
};

struct Platforms {
    bool android = true;
    bool ios = true;
    bool macos = true;
    bool windows = true;
    bool tv = true;

    static Platforms fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const Platforms &) const = default;
};

struct MainServer {
    std::int64_t id = 0;
    QString image;
    QString name;
    Platforms platforms;
    QString type;
    bool status = false;
    QString createdAt;
    std::vector<SubServer> subServers;

    static MainServer fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const MainServer &) const = default;
};

// Locations are shared by reference between the catalogue, the search result
// and the favourites; latency probing edits host records in place.
using MainServerPtr = std::shared_ptr<MainServer>;
using MainServerList = QList<MainServerPtr>;

// The catalogue: the locations, and the service's "status" beside them.
// CatalogueReply reads it from the service's answer.
struct ServerResponse {
    bool status = true;
    MainServerList servers;

    Json toJson() const;
};

// Reads a JSON array of location objects (the cache and favourites form);
// elements that are not objects are skipped.
MainServerList readLocationList(const Json &array);
// Writes locations in their toJson form.
Json writeLocationList(const MainServerList &servers);
// Compares two location lists by value.
bool sameLocations(const MainServerList &a, const MainServerList &b);
