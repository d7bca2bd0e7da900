#pragma once

#include "connection/connection_phase.h"

// What the user is told the connection is, read off the phase and what
// protects the machine meanwhile. Home, the server list and the tray all
// show this one value (ui/widgets/status_style gives each its words and
// colours), so no screen tells a story of its own.
enum class ShownState {
    disconnected,     // nothing up, nothing held
    connecting,       // the user's connect, or a location change, under way
    connected,        // the tunnel carries traffic
    reconnecting,     // the tunnel died and is raised again; traffic may leave outside it
    reconnectingHeld, // the same behind the kill switch: nothing leaves meanwhile
    disconnecting,    // the tunnel is being taken down
    blocked,          // nothing up, and the service's rules let nothing out until a connect
};

// What, besides the phase, decides what the user is told.
struct ShownFacts {
    // The kill switch's rules hold while the tunnel is raised again.
    bool killSwitchHolds = false;
    // The service's rules block with no tunnel up ("Always require VPN", or
    // the kill switch after the tunnel went).
    bool rulesBlock = false;
};

ShownState shownStateOf(ConnectionPhase phase, const ShownFacts &facts);
