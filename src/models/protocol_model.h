/*
 * Declares the connection states and tunnel protocols, with an overload of toText() for each enum.
 */
#pragma once

#include <QString>

enum class ConnectionStatus { connected, connecting, disconnected, disconnecting };
enum class Protocol { wireguard, openVPN, ikev2 };

// "ConnectionStatus.connected", "Protocol.wireguard", ...
QString toText(ConnectionStatus status);
QString toText(Protocol protocol);
