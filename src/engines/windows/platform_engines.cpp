// The Windows backends: WireGuard for Windows through our tunnel service, the ICMP
// echo of the IP helper; no OpenVPN or IKEv2 host in this build.
#include "engines/vpn_engines.h"

#include "engines/icmp_probe.h"
#include "engines/windows/wireguard_windows_tunnel.h"

VpnEngines VpnEngines::platform(const QString &workDir)
{
    VpnEngines engines;
    Q_UNUSED(workDir); // the tunnel service keeps the configuration, not the window
    engines.wireguard = std::make_unique<WireguardWindowsTunnel>();
    engines.openVpn = std::make_unique<IdleOpenVpnService>();
    engines.hostChannel = std::make_unique<MissingVpnHostChannel>();
    engines.echo = [](QString host) { return icmpEcho(std::move(host)); };
    engines.events = SystemEvents::platform();
    return engines;
}
