#include "engines/server_address.h"

#include "tunnel_protocol/strict_values.h"

bool isAcceptableServerDomain(const QString &domain)
{
    QString host = domain;
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://")}) {
        if (host.startsWith(scheme)) {
            host = host.mid(scheme.size());
            break;
        }
    }
    if (host.endsWith(QLatin1String(":5000")))
        host.chop(5);
    // Read strictly: Qt's own address reader takes anything after a '%' as a
    // scope id, so "[::1%]@other-host:8080/x]" would pass as IPv6.
    if (host.startsWith(u'[') && host.endsWith(u']'))
        return strict::isIpv6(QStringView(host).mid(1, host.size() - 2));
    return strict::isIpv4(host) || strict::isHostName(host);
}
