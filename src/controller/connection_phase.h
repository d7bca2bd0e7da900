#pragma once

#include "engines/wireguard_tunnel_service.h"
#include "models/protocol_model.h"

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
    stopping,     // the tunnel is being taken down
};

struct ConnectionView {
    ConnectionStatus status;
    bool isConnecting;
    bool connectRequested;
    bool operator==(const ConnectionView &) const = default;
};

ConnectionView viewOf(ConnectionPhase phase);

// The phase a status read from a tunnel service stands for. A tunnel found
// down counts as lost where the user had asked for it (starting, up, lost),
// as idle otherwise.
ConnectionPhase phaseShowing(ConnectionStatus status, ConnectionPhase now);

// What the WireGuard service's stage shows; no answer counts as down.
ConnectionStatus statusOf(std::optional<WireguardStage> stage);

// True in the phases the power button disconnects from.
bool isUnderWay(ConnectionPhase phase);
// True in the phases the power button connects from.
bool isDown(ConnectionPhase phase);
