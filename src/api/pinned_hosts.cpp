/*
 * Keeps one process-wide map of names to addresses, which set() replaces whole and apply()
 * consults to rewrite a request in place before it is sent.
 */
#include "api/pinned_hosts.h"

#include <QNetworkRequest>
#include <QUrl>

namespace pinnedhosts {

namespace {

// The UI thread's, as every request is.
QHash<QString, QString> &pins()
{
    static QHash<QString, QString> byName; // lower-case name -> first address
    return byName;
}

} // namespace

void set(const QHash<QString, QStringList> &hosts)
{
    // Pins from an earlier call do not survive; a name with an empty list stays unpinned.
    pins().clear();
    for (auto it = hosts.begin(); it != hosts.end(); ++it)
        if (!it.value().isEmpty())
            pins().insert(it.key().toLower(), it.value().constFirst());
}

void apply(QNetworkRequest &request)
{
    QUrl url = request.url();
    const QString name = url.host().toLower();
    const auto pinned = pins().constFind(name);
    if (pinned == pins().constEnd())
        return;
    const int port = url.port();
    url.setHost(*pinned);
    request.setUrl(url);
    // port() is -1 when the URL names none, so Host is "vpn.example" or, with port 8443,
    // "vpn.example:8443".
    request.setRawHeader("Host", (port < 0 ? name : name + u':' + QString::number(port)).toUtf8());
    request.setPeerVerifyName(name);
}

} // namespace pinnedhosts
