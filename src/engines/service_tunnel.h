#pragma once

#include "engines/tunnel_service_client.h"
#include "engines/wireguard_tunnel_service.h"

#include <QElapsedTimer>
#include <QString>

#include <optional>

// WireGuard through our tunnel service, on either platform. The service
// raises the tunnel from the checked configuration, keeps the kill switch,
// and says whose a tunnel is; the window keeps no file of it and needs no
// privilege. What this class keeps is the window's side of that exchange:
// whether a start or a stop is under way, whether the kill switch's rules
// hold, and whether the tunnel that is there is this user's.
//
// Each platform adds only what it sees on its own, without asking the
// service or starting a process: whether the tunnel is there (cheap enough
// for the once-a-second status poll), its traffic, and which names its
// tunnels may have.
class ServiceTunnel : public WireguardTunnelService
{
public:
    explicit ServiceTunnel(TunnelServiceClient service) : m_service(std::move(service)) {}

    QCoro::Task<Result<>> initialize(QString interfaceName) override;
    QCoro::Task<Result<>> startVpn(QString serverAddress, WireguardConfig config, QString tunnelId) override;
    tunnel::Outcome startFailure() const override { return m_startFailure; }
    QCoro::Task<Result<>> stopVpn() override;
    QCoro::Task<Result<>> stopForChange(QString nextAgent) override;
    QCoro::Task<std::optional<WireguardStage>> stage() override;
    // From the service's status, which the kill switch's upkeep reuses for
    // a few seconds.
    QCoro::Task<LastHandshake> lastHandshake() override;
    void useKillSwitch(bool enabled) override { m_killSwitch = enabled; }
    bool killSwitchAvailable() const override { return m_killSwitchAvailable; }
    QCoro::Task<Result<>> applyKillSwitch(bool enabled) override;
    QCoro::Task<Result<>> keepKillSwitch() override;
    QCoro::Task<std::optional<TunnelProtection>> protection() override;
    QCoro::Task<Result<>> applyProtection(ProtectionSetting setting, bool on) override;
    QCoro::Task<Result<>> handHosts(QStringList agents) override;

protected:
    // The tunnel as the platform shows it to any user. stopped: still
    // installed but not running (Windows keeps a stopped tunnel service),
    // which a disconnect removes.
    enum class Presence { absent, stopped, starting, running, stopping, unknown };
    virtual Presence presence() const = 0;
    // A name the platform's tunnels may have.
    virtual bool acceptsName(const QString &name) const = 0;

    const QString &name() const { return m_name; }

private:
    enum class Busy { None, Starting, Stopping };

    // Reads the service's word on the rules after a command that failed.
    QCoro::Task<> learnKillSwitch();
    bool hasTunnel() const;

    TunnelServiceClient m_service;
    QString m_name;
    tunnel::Outcome m_startFailure = tunnel::Outcome::failed;
    Busy m_busy = Busy::None;
    bool m_killSwitch = false;
    // The kill switch's rules hold for this user's tunnel (ours, or found at
    // start); a tunnel that is gone with its rules still holding is not
    // "disconnected": the power button must be able to lift them.
    bool m_killSwitchHolding = false;
    bool m_killSwitchAvailable = true;
    // The tunnel that is there was raised for this user; unknown until the
    // service is asked, and again once the tunnel is gone. Another user's
    // tunnel shows as disconnected.
    std::optional<bool> m_ours;
    // The latest status the service told, and when.
    std::optional<TunnelStatus> m_serviceStatus;
    QElapsedTimer m_serviceStatusAge;
};
