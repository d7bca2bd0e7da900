#pragma once

#include "models/chosen_host.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the connection asks about hosts other than the one it holds: where
// a reconnect goes next, and which host a domain names. The catalogue
// answers; the connection knows nothing else of it.
class HostSource
{
public:
    virtual ~HostSource() = default;

    // The hosts of the same location as `current`, `current` first and each
    // once: the order a reconnect tries them in. Only `current` when the
    // location is unknown.
    virtual QList<ChosenHost> hostsFor(const ChosenHost &current) const = 0;
    // The host of that name where it is listed; else a host of no location,
    // with the name as its address when the name is an address.
    virtual ChosenHost hostNamed(const QString &domain) const = 0;
    // Every host's agent as "ADDRESS:PORT", each once: what "Always require
    // VPN" lets the window reach. Hosts named only by a name are left out.
    virtual QStringList agentAddresses() const { return {}; }
};
