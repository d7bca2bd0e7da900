#pragma once

#include "engines/service_tunnel.h"

// WireGuard on Windows through the Brontavia tunnel service, which writes
// the checked configuration into its own locked folder, installs it as
// WireGuard for Windows' tunnel service ("WireGuardTunnel$<name>") and keeps
// the kill switch's filters in the Windows Filtering Platform.
//
// The tunnel is seen from the service control manager, as any user may; no
// process is started to poll it.
class WireguardWindowsTunnel : public ServiceTunnel
{
public:
    explicit WireguardWindowsTunnel(TunnelServiceClient service = TunnelServiceClient())
        : ServiceTunnel(std::move(service))
    {
    }

    // From the tunnel's adapter (GetIfEntry2), which any user may read.
    std::optional<TrafficCounters> counters() const override;

protected:
    Presence presence() const override;
    // WireGuard for Windows names the tunnel after its file.
    bool acceptsName(const QString &name) const override;
};
