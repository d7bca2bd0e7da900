#pragma once

#include "engines/service_tunnel.h"

// WireGuard on Linux through the tunnel service, which runs wg-quick on a
// root-only copy of the checked configuration (the kernel's WireGuard when it
// is there, wireguard-go otherwise) and keeps the kill switch in nftables.
//
// The tunnel is seen from the interface's flags, without starting any
// process, so the once-a-second status poll stays cheap.
class WgQuickTunnel : public ServiceTunnel
{
public:
    explicit WgQuickTunnel(TunnelServiceClient service = TunnelServiceClient()) : ServiceTunnel(std::move(service)) {}

    // From /proc/net/dev, as this thread's network namespace sees it.
    std::optional<TrafficCounters> counters() const override;

protected:
    Presence presence() const override;
    // wg-quick names the interface after the file.
    bool acceptsName(const QString &name) const override;
};

// The interface's traffic in the text of /proc/net/dev, whose lines read
// "NAME: rx_bytes rx_packets ... (eight received fields) tx_bytes ...".
std::optional<TrafficCounters> trafficIn(const QByteArray &procNetDev, const QString &interfaceName);
