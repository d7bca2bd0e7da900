#pragma once

#include "engines/wireguard_tunnel_service.h"

// WireGuard on Windows: the tunnel runs as the WireGuard for Windows tunnel
// service named after the interface ("WireGuardTunnel$<name>"), installed
// with "wireguard.exe /installtunnelservice <name>.conf" from a checked
// configuration. The stage is read from the service control manager; no
// process is started to poll it.
class WireguardWindowsTunnel : public WireguardTunnelService
{
public:
    // wireguardExe: the WireGuard for Windows program; empty looks for it
    // on the PATH and in "%ProgramFiles%\WireGuard" when initialised.
    explicit WireguardWindowsTunnel(QString workDir, QString wireguardExe = {});

    QCoro::Task<Result<>> initialize(QString interfaceName) override;
    QCoro::Task<Result<>> startVpn(QString serverAddress, WireguardConfig config, QString tunnelId) override;
    QCoro::Task<Result<>> stopVpn() override;
    QCoro::Task<std::optional<WireguardStage>> stage() override;
    // WireGuard for Windows blocks untunnelled traffic itself while a tunnel
    // whose one peer routes everything (0.0.0.0/0, ::/0) is up; the switch
    // adds no rule of its own here.
    void useKillSwitch(bool) override {}
    QCoro::Task<Result<>> applyKillSwitch(bool) override { co_return success(); }

private:
    QString configPath() const;

    QString m_workDir;
    QString m_name;
    QString m_wireguardExe;
};
