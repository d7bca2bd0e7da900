// The Linux backends: WireGuard through the root helper, the ICMP echo over
// a datagram or raw socket; no OpenVPN or IKEv2 host on this platform.
#include "engines/vpn_engines.h"

#include "engines/icmp_probe.h"
#include "engines/linux/wg_quick_tunnel.h"

VpnEngines VpnEngines::platform(const QString &)
{
    VpnEngines engines;
    engines.wireguard = std::make_unique<WgQuickTunnel>();
    engines.openVpn = std::make_unique<IdleOpenVpnService>();
    engines.hostChannel = std::make_unique<MissingVpnHostChannel>();
    engines.echo = [](QString host) { return icmpEcho(std::move(host)); };
    engines.events = SystemEvents::platform();
    return engines;
}
