#include "controller/connection.h"

#include "core/devlog.h"

bool Connection::handle(ConnectionEvent event)
{
    const std::optional<ConnectionPhase> next = nextPhase(m_phase, event);
    if (!next) {
        devlog::warn(lcConnection(), QStringLiteral("Connection: \"") + eventName(event) + QStringLiteral("\" refused while ")
                                         + phaseName(m_phase));
        return false;
    }
    if (*next == m_phase)
        return true;
    const ConnectionView before = viewOf(m_phase);
    const ConnectionView after = viewOf(*next);
    m_phase = *next;
    emit phaseChanged();
    // The request before the status: a listener that sees a dropped tunnel
    // already knows whether the user asked for the drop.
    if (before.isConnecting != after.isConnecting)
        emit isConnectingChanged();
    if (before.connectRequested != after.connectRequested)
        emit connectRequestedChanged();
    if (before.status != after.status)
        emit connectionStatusChanged();
    return true;
}

void Connection::setCurrentHost(const ChosenHost &host)
{
    if (host == m_host)
        return;
    m_host = host;
    emit currentHostChanged();
}
