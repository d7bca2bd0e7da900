/*
 * Gives each connection status and protocol its fixed text, the enum's name and the enumerator's
 * joined by a dot.
 */
#include "models/protocol_model.h"

QString toText(ConnectionStatus status)
{
    switch (status) {
    case ConnectionStatus::connected: return QStringLiteral("ConnectionStatus.connected");
    case ConnectionStatus::connecting: return QStringLiteral("ConnectionStatus.connecting");
    case ConnectionStatus::disconnected: return QStringLiteral("ConnectionStatus.disconnected");
    case ConnectionStatus::disconnecting: return QStringLiteral("ConnectionStatus.disconnecting");
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // when a new enumerator has no case.
    return {};
}

QString toText(Protocol protocol)
{
    switch (protocol) {
    case Protocol::wireguard: return QStringLiteral("Protocol.wireguard");
    case Protocol::openVPN: return QStringLiteral("Protocol.openVPN");
    case Protocol::ikev2: return QStringLiteral("Protocol.ikev2");
    }
    return {};
}
