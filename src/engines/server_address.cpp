#include "engines/server_address.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {

bool isDnsName(const QString &host)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(?=.{1,253}$)[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return pattern.match(host).hasMatch();
}

} // namespace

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
    if (host.startsWith(u'[') && host.endsWith(u']'))
        return QHostAddress(host.mid(1, host.size() - 2)).protocol() == QAbstractSocket::IPv6Protocol;
    if (QHostAddress(host).protocol() == QAbstractSocket::IPv4Protocol)
        return true;
    // All-numeric dotted names that are not valid IPv4 (999.1.1.1) are refused.
    static const QRegularExpression numeric(QStringLiteral("^[0-9.]+$"));
    return isDnsName(host) && !numeric.match(host).hasMatch();
}
