#pragma once

#include "models/protocol_model.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

// Stages of the OpenVPN tunnel service, in the service's order.
enum class OpenVpnStage {
    preparing,
    authenticating,
    connecting,
    authentication,
    connected,
    disconnected,
    disconnecting,
    denied,
    error,
    waitingConnection,
    vpnGenerateConfig,
    getConfig,
    tcpConnect,
    udpConnect,
    assignIp,
    resolve,
    exiting,
    unknown,
};

// The service's stage names ("connected", "wait_connection", ...); any
// other name is unknown.
OpenVpnStage openVpnStageFromName(const QString &name);
QString openVpnStageName(OpenVpnStage stage);
ConnectionStatus connectionStatusFor(OpenVpnStage stage);

// The OpenVPN tunnel service.
class OpenVpnService
{
public:
    virtual ~OpenVpnService() = default;
    // Fired without waiting; no result.
    virtual void disconnect() = 0;
    // The stage name, or nothing when the service does not answer.
    virtual QCoro::Task<std::optional<QString>> stage() = 0;
};

// The client never starts an OpenVPN tunnel, so on this platform the
// service has nothing to report: it never answers a stage.
class IdleOpenVpnService : public OpenVpnService
{
public:
    void disconnect() override {}
    QCoro::Task<std::optional<QString>> stage() override;
};

class OVPNEngine
{
public:
    explicit OVPNEngine(std::unique_ptr<OpenVpnService> service = std::make_unique<IdleOpenVpnService>())
        : openEngine(std::move(service))
    {
    }

    // Asks the service to disconnect and completes at once.
    QCoro::Task<void> stopVpn();

    std::unique_ptr<OpenVpnService> openEngine;
};
