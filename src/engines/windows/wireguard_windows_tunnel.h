#pragma once

#include "engines/wireguard_tunnel_service.h"

// WireGuard on Windows: the tunnel runs as the WireGuard for Windows tunnel
// service named after the interface, installed with
// "wireguard.exe /installtunnelservice <file>" from a checked configuration.
class WireguardWindowsTunnel : public WireguardTunnelService
{
public:
    explicit WireguardWindowsTunnel(QString workDir);

    QCoro::Task<TunnelResult> initialize(QString interfaceName) override;
    QCoro::Task<TunnelResult> startVpn(QString serverAddress, QString config, QString tunnelId) override;
    QCoro::Task<TunnelResult> stopVpn() override;
    QCoro::Task<std::optional<WireguardStage>> stage() override;

private:
    QString configPath() const;

    QString m_workDir;
    QString m_name;
    QString m_wireguardExe;
};
