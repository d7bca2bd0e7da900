#pragma once

#include "engines/wireguard_tunnel_service.h"

#include <QByteArray>

#include <chrono>
#include <optional>

// What the privileged half (the Linux helper, the Windows service) reports
// of a tunnel; asking needs no authorisation.
struct TunnelStatus {
    enum class Link { absent, down, up };
    Link link = Link::absent;
    bool kept = false;       // the privileged half raised this tunnel, for the account that asks
    bool killSwitch = false; // the kill switch's rules hold
    bool killSwitchAvailable = true; // the privileged half can hold a kill switch here at all
    // The tunnel's last WireGuard handshake; only a privileged caller is
    // told (unknown otherwise).
    LastHandshake handshake;
    TunnelProtection protection;
};

// {"interface":"absent|down|up","kept":bool,"killSwitch":bool[,"handshakeAge":n|null]}; nothing
// when the answer is not in that form.
std::optional<TunnelStatus> readTunnelStatus(const QByteArray &printed);
