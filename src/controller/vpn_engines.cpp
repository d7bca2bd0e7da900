/*
 * Chooses the implementations the controller runs on: WireGuard gets the platform's service with
 * workDir, while OpenVPN and the host channel get IdleOpenVpnService and MissingVpnHostChannel.
 * The returned object owns them.
 */
#include "controller/vpn_engines.h"

#include "engines/icmp_probe.h"

#include <QStandardPaths>

VpnEngines VpnEngines::platform(const QString &workDir)
{
    VpnEngines engines;
    engines.wireguard = makePlatformWireguardService(workDir);
    engines.openVpn = std::make_unique<IdleOpenVpnService>();
    engines.hostChannel = std::make_unique<MissingVpnHostChannel>();
    engines.echo = [](QString host) { return icmpEcho(std::move(host)); };
    return engines;
}

QString VpnEngines::defaultWorkDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/tunnel");
}
