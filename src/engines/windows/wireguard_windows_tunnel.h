#pragma once

#include "engines/tunnel_service_client.h"
#include "engines/wireguard_tunnel_service.h"

#include <optional>

// WireGuard on Windows through the Brontavia tunnel service, which writes
// the checked configuration into its own locked folder and installs it as
// WireGuard for Windows' tunnel service ("WireGuardTunnel$<name>"). The
// window keeps no file of the tunnel and needs no administrator's rights.
//
// The stage is read from the service control manager, as any user may; no
// process is started to poll it, and the service is asked only whose a
// tunnel that appeared is: another user's tunnel shows as disconnected.
class WireguardWindowsTunnel : public WireguardTunnelService
{
public:
    QCoro::Task<Result<>> initialize(QString interfaceName) override;
    QCoro::Task<Result<>> startVpn(QString serverAddress, WireguardConfig config, QString tunnelId) override;
    QCoro::Task<Result<>> stopVpn() override;
    QCoro::Task<Result<>> stopForChange(QString nextAgent) override;
    QCoro::Task<std::optional<WireguardStage>> stage() override;
    // From the service, which asks WireGuard for Windows.
    QCoro::Task<LastHandshake> lastHandshake() override;
    // From the tunnel's adapter (GetIfEntry2), which any user may read.
    std::optional<TrafficCounters> counters() const override;
    // WireGuard for Windows blocks untunnelled traffic itself while a tunnel
    // whose one peer routes everything (0.0.0.0/0, ::/0) is up; the flag
    // travels with the up, and the switch adds no rule of its own here.
    void useKillSwitch(bool enabled) override { m_killSwitch = enabled; }
    bool killSwitchAvailable() const override { return m_killSwitchAvailable; }
    QCoro::Task<Result<>> applyKillSwitch(bool enabled) override;
    QCoro::Task<Result<>> keepKillSwitch() override;

private:
    enum class Busy { None, Starting, Stopping };

    TunnelServiceClient m_service;
    QString m_name;
    Busy m_busy = Busy::None;
    bool m_killSwitch = false;
    // The service's filters hold for this user's tunnel (ours, or found at
    // start); a tunnel that is gone with its filters still holding is not
    // "disconnected": the power button must be able to lift them.
    bool m_killSwitchHolding = false;
    bool m_killSwitchAvailable = true;
    // Reads the service's word on the filters after a command that failed.
    QCoro::Task<> learnKillSwitch();
    std::optional<bool> m_ours; // the tunnel that runs was raised for this user; unknown until asked
};
