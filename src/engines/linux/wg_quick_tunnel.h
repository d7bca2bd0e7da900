#pragma once

#include "engines/wireguard_tunnel_service.h"

#include <QString>

// WireGuard on Linux through wg-quick. The kernel's WireGuard is used when
// it is there, the userspace wireguard-go otherwise. The configuration file
// is written from the checked configuration into a 0600 file inside a 0700
// folder of the client's own, and removed when the tunnel goes down.
//
// The stage is read from the interface's flags without starting any process, so
// the once-a-second status poll stays cheap.
class WgQuickTunnel : public WireguardTunnelService
{
public:
    explicit WgQuickTunnel(QString workDir);

    QCoro::Task<TunnelResult> initialize(QString interfaceName) override;
    QCoro::Task<TunnelResult> startVpn(QString serverAddress, QString config, QString tunnelId) override;
    QCoro::Task<TunnelResult> stopVpn() override;
    QCoro::Task<std::optional<WireguardStage>> stage() override;

    // The stage as the system shows it; also used by stage().
    WireguardStage currentStage() const;
    QString configPath() const;

private:
    enum class Busy { None, Starting, Stopping };

    bool interfaceExists() const;
    QStringList wgQuickEnvironment() const;
    QCoro::Task<void> removeInterface();

    QString m_workDir;
    QString m_name;
    QString m_wgQuick;
    Busy m_busy = Busy::None;
};
