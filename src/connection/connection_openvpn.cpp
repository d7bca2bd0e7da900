// Connection: the OpenVPN tunnel service's stage. No OpenVPN tunnel is
// ever started; with protocol openVPN the connect takes the WireGuard road.
#include "connection/connection.h"

#include "core/devlog.h"

QCoro::Task<void> Connection::disconnectOpenvpn()
{
    step(ConnectionEvent::disconnectAsked);
    co_await m_ovpnEngine.stopVpn();
    devlog::write(lcTunnel(), QStringLiteral("OpenVPN disconnected successfully"));
    step(ConnectionEvent::stopped);
}

QCoro::Task<void> Connection::listenStage()
{
    if (phase() == ConnectionPhase::fetching)
        co_return;
    const std::optional<QString> stage = co_await m_ovpnEngine.openEngine->stage();
    updateOpenVpnStatus(stage ? openVpnStageFromName(*stage) : OpenVpnStage::disconnected);
}

void Connection::updateOpenVpnStatus(OpenVpnStage stage)
{
    devlog::write(lcTunnel(), QStringLiteral("OpenVPN Stage Event: ") + openVpnStageName(stage));
    step(serviceReport(connectionStatusFor(stage)));
}
