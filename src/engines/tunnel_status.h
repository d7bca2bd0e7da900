#pragma once

#include <QByteArray>

#include <optional>

// What the privileged half (the Linux helper, the Windows service) reports
// of a tunnel; asking needs no authorisation.
struct TunnelStatus {
    enum class Link { absent, down, up };
    Link link = Link::absent;
    bool kept = false;       // the privileged half holds its configuration: it raised this tunnel
    bool killSwitch = false; // the kill switch's rules hold
};

// {"interface":"absent|down|up","kept":bool,"killSwitch":bool}; nothing
// when the answer is not in that form.
std::optional<TunnelStatus> readTunnelStatus(const QByteArray &printed);
