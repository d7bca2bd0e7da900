#pragma once

#include "engines/wireguard_tunnel_service.h"
#include "models/protocol_model.h"

#include <QString>

#include <optional>

// Where the connection is. The controller's three connection observables
// (connectionStatus, isConnecting, connectRequested) are read off the phase,
// so no combination arises that no phase means.
enum class ConnectionPhase {
    idle,         // nothing up, nothing asked for
    fetching,     // the user asked: provisioning and fetching the configuration
    starting,     // the configuration is in; the tunnel is being raised
    up,           // the tunnel carries traffic
    lost,         // the tunnel went away without the user's disconnect, for good
    reconnecting, // the tunnel died underneath: raising it again
    switching,    // a location change: the old tunnel goes, the next place is queued
    stopping,     // the tunnel is being taken down
};

// What moves the connection from one phase to the next.
enum class ConnectionEvent {
    connectAsked,    // the power button, a start-up connect, or the next place of a change
    configured,      // the host's configuration is in
    raised,          // the tunnel is up and its host answers
    failed,          // a connect or a change could not go on
    disconnectAsked, // the user's disconnect, or logout
    stopped,         // the tunnel is down after a disconnect
    hostLost,        // the tunnel died or its host went silent
    gaveUp,          // reconnecting found no host for too long
    changeAsked,     // another location while a tunnel is under way
    // What the tunnel service reports when asked.
    serviceUp,
    serviceStarting,
    serviceStopping,
    serviceDown,
};

// The phase that follows, or nothing when the event has no place in this
// phase (a late report, a second click): the connection stays where it is.
std::optional<ConnectionPhase> nextPhase(ConnectionPhase now, ConnectionEvent event);

// The names the log uses.
QString phaseName(ConnectionPhase phase);
QString eventName(ConnectionEvent event);

struct ConnectionView {
    ConnectionStatus status;
    bool isConnecting;
    bool connectRequested;
    bool operator==(const ConnectionView &) const = default;
};

ConnectionView viewOf(ConnectionPhase phase);

// The report a status read from a tunnel service stands for.
ConnectionEvent serviceReport(ConnectionStatus status);

// What the WireGuard service's stage shows; no answer counts as down.
ConnectionStatus statusOf(std::optional<WireguardStage> stage);

// True in the phases the power button disconnects from.
bool isUnderWay(ConnectionPhase phase);
// True in the phases the power button connects from.
bool isDown(ConnectionPhase phase);
