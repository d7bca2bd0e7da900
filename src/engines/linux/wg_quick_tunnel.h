#pragma once

#include "engines/tunnel_service_client.h"
#include "engines/wireguard_tunnel_service.h"

#include <QElapsedTimer>
#include <QString>

// WireGuard on Linux through the tunnel service, which runs wg-quick on a
// root-only copy of the checked configuration (the kernel's WireGuard when it
// is there, wireguard-go otherwise) and keeps the kill switch. The client
// keeps no file of the tunnel: the private key goes to the service on its
// socket.
//
// The stage is read from the interface's flags without starting any process,
// so the once-a-second status poll stays cheap.
class WgQuickTunnel : public WireguardTunnelService
{
public:
    explicit WgQuickTunnel(TunnelServiceClient service = TunnelServiceClient());

    QCoro::Task<Result<>> initialize(QString interfaceName) override;
    QCoro::Task<Result<>> startVpn(QString serverAddress, WireguardConfig config, QString tunnelId) override;
    QCoro::Task<Result<>> stopVpn() override;
    QCoro::Task<Result<>> stopForChange(QString nextAgent) override;
    QCoro::Task<std::optional<WireguardStage>> stage() override;
    // Both from one status of the service: the health check asks the
    // handshake, then whether the rules hold.
    QCoro::Task<LastHandshake> lastHandshake() override;
    // From /proc/net/dev, as this thread's network namespace sees it.
    std::optional<TrafficCounters> counters() const override;
    QCoro::Task<Result<>> keepKillSwitch() override;
    void useKillSwitch(bool enabled) override { m_killSwitch = enabled; }
    QCoro::Task<Result<>> applyKillSwitch(bool enabled) override;

    // The stage as the system shows it; also used by stage().
    WireguardStage currentStage() const;

private:
    enum class Busy { None, Starting, Stopping };

    bool interfaceExists() const;

    // Reads the service's status: whether the rules really hold after a
    // command that failed.
    QCoro::Task<> learnKillSwitch();

    TunnelServiceClient m_service;
    QString m_name;
    Busy m_busy = Busy::None;
    bool m_killSwitch = false;
    // The kill switch's rules are in place (ours, or found at start).
    bool m_killSwitchHolding = false;
    // The tunnel of that name is this user's: raised here, or found at start
    // as raised for this user. Another user's tunnel shows as disconnected.
    bool m_ours = false;
    // The latest status the service told, and when.
    std::optional<TunnelStatus> m_serviceStatus;
    QElapsedTimer m_serviceStatusAge;
};

// The interface's traffic in the text of /proc/net/dev, whose lines read
// "NAME: rx_bytes rx_packets ... (eight received fields) tx_bytes ...".
std::optional<TrafficCounters> trafficIn(const QByteArray &procNetDev, const QString &interfaceName);
