// Vpncontroller: the OpenVPN tunnel service's stage. No OpenVPN tunnel is
// ever started; with protocol openVPN the connect takes the WireGuard road.
#include "controller/vpn_controller.h"

#include "core/devlog.h"

QCoro::Task<void> Vpncontroller::disconnectOpenvpn()
{
    enterPhase(ConnectionPhase::stopping);
    co_await m_ovpnEngine.stopVpn();
    devlog::write(lcTunnel(), QStringLiteral("OpenVPN disconnected successfully"));
    enterPhase(ConnectionPhase::idle);
}

QCoro::Task<void> Vpncontroller::listenStage()
{
    if (m_phase == ConnectionPhase::fetching)
        co_return;
    const std::optional<QString> stage = co_await m_ovpnEngine.openEngine->stage();
    updateOpenVpnStatus(stage ? openVpnStageFromName(*stage) : OpenVpnStage::disconnected);
}

void Vpncontroller::updateOpenVpnStatus(OpenVpnStage stage)
{
    devlog::write(lcTunnel(), QStringLiteral("OpenVPN Stage Event: ") + openVpnStageName(stage));
    enterPhase(phaseShowing(connectionStatusFor(stage), m_phase));
}
