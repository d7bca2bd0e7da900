#pragma once

#include "models/server_model.h"

#include <QStringList>

// Small catalogues for tests: each location lists sub-locations, each with
// the hosts given as "domain|ip" texts (ip defaults to the domain).
namespace testing_support {

inline MainServerPtr makeLocation(int id, const QList<QStringList> &subLocations)
{
    auto location = std::make_shared<MainServer>();
    location->id = id;
    location->name = QStringLiteral("Location %1").arg(id);
    int subId = id * 100;
    for (const QStringList &hosts : subLocations) {
        SubServer sub;
        sub.id = ++subId;
        sub.serverId = id;
        sub.name = QStringLiteral("Sub %1").arg(subId);
        for (const QString &host : hosts) {
            VpsServer server;
            server.domain = host.section(u'|', 0, 0);
            server.ipAddress = host.contains(u'|') ? host.section(u'|', 1, 1) : server.domain;
            sub.vpsGroup.servers.push_back(server);
        }
        location->subServers.push_back(sub);
    }
    return location;
}

inline ServerResponse makeCatalogue(const QList<MainServerPtr> &locations)
{
    ServerResponse response;
    response.status = true;
    response.servers = locations;
    return response;
}

} // namespace testing_support
