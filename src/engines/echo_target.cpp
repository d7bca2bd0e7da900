/*
 * Resolves a host to an address and delivers it through a callback, never from within find itself
 * for a literal.
 */
#include "engines/echo_target.h"

#include <QHostInfo>
#include <QTimer>

EchoTarget::~EchoTarget()
{
    // The id is -1 while no lookup runs; aborting keeps the callback from touching a destroyed
    // object.
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
}

void EchoTarget::find(const QString &host, QObject *context, std::function<void(std::optional<QHostAddress>)> found)
{
    const QHostAddress literal(host);
    if (!literal.isNull()) {
        QTimer::singleShot(0, context, [found = std::move(found), literal] { found(literal); });
        return;
    }
    m_lookupId = QHostInfo::lookupHost(host, context, [this, found = std::move(found)](const QHostInfo &info) {
        // Cleared before found runs, so the callback may start another lookup.
        m_lookupId = -1;
        for (const QHostAddress &address : info.addresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol)
                return found(address);
        }
        found(std::nullopt);
    });
}
