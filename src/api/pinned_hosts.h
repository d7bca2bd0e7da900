#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class QNetworkRequest;

// Where the window reaches the service API's and the IP lookup's hosts while
// its own name lookups are blocked ("Always require VPN" with no tunnel up):
// at the addresses the tunnel service found for them. A request to such a
// host goes to its first address; the name stays in the Host header and is
// the name TLS checks the certificate against (and sends as SNI).
namespace pinnedhosts {

// Names in any case; none: every host is looked up again.
void set(const QHash<QString, QStringList> &hosts);

// The request, sent to the host's address when its host is pinned.
void apply(QNetworkRequest &request);

} // namespace pinnedhosts
