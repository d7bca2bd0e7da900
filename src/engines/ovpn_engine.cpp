/*
 * Translates OpenVPN stages between enum value, text name and the coarser connection status, and
 * lets the engine stop its tunnel. One table serves all three lookups: a name is searched for,
 * while an enum value is used directly as the row's index. Stopping goes through the service
 * object the engine owns.
 */
#include "engines/ovpn_engine.h"

#include <array>

namespace {

struct StageEntry {
    OpenVpnStage stage;
    const char *name;
    ConnectionStatus status;
};

// Rows must follow the enum's declared order, one for each value: connected has the value 4 and so
// must be row 4. A row out of place compiles but gives another stage's name and status, and a
// missing one leaves the last value indexing past the end.
constexpr std::array kStages{
    StageEntry{OpenVpnStage::preparing, "prepare", ConnectionStatus::connecting},
    StageEntry{OpenVpnStage::authenticating, "authenticating", ConnectionStatus::connecting},
    StageEntry{OpenVpnStage::connecting, "connecting", ConnectionStatus::connecting},
    StageEntry{OpenVpnStage::authentication, "authentication", ConnectionStatus::connecting},
    StageEntry{OpenVpnStage::connected, "connected", ConnectionStatus::connected},
    StageEntry{OpenVpnStage::disconnected, "disconnected", ConnectionStatus::disconnected},
    StageEntry{OpenVpnStage::disconnecting, "disconnecting", ConnectionStatus::disconnecting},
    StageEntry{OpenVpnStage::denied, "denied", ConnectionStatus::disconnected},
    StageEntry{OpenVpnStage::error, "error", ConnectionStatus::disconnected},
    StageEntry{OpenVpnStage::waitingConnection, "wait_connection", ConnectionStatus::connecting},
    StageEntry{OpenVpnStage::vpnGenerateConfig, "vpn_generate_config", ConnectionStatus::connecting},
    StageEntry{OpenVpnStage::getConfig, "get_config", ConnectionStatus::connecting},
    StageEntry{OpenVpnStage::tcpConnect, "tcp_connect", ConnectionStatus::connecting},
    StageEntry{OpenVpnStage::udpConnect, "udp_connect", ConnectionStatus::connecting},
    StageEntry{OpenVpnStage::assignIp, "assign_ip", ConnectionStatus::connecting},
    StageEntry{OpenVpnStage::resolve, "resolve", ConnectionStatus::connecting},
    StageEntry{OpenVpnStage::exiting, "exiting", ConnectionStatus::disconnected},
    StageEntry{OpenVpnStage::unknown, "unknown", ConnectionStatus::disconnected},
};

} // namespace

OpenVpnStage openVpnStageFromName(const QString &name)
{
    // The match is exact, case included: "connected" is found, but "Connected" ends as unknown,
    // which maps to disconnected.
    for (const StageEntry &entry : kStages) {
        if (name == QLatin1String(entry.name))
            return entry.stage;
    }
    return OpenVpnStage::unknown;
}

QString openVpnStageName(OpenVpnStage stage)
{
    return QLatin1String(kStages[static_cast<size_t>(stage)].name);
}

ConnectionStatus connectionStatusFor(OpenVpnStage stage)
{
    return kStages[static_cast<size_t>(stage)].status;
}

QCoro::Task<std::optional<QString>> IdleOpenVpnService::stage()
{
    co_return std::nullopt;
}

QCoro::Task<void> OVPNEngine::stopVpn()
{
    // A QCoro task runs as soon as it is called, so the request has gone out before the caller
    // awaits anything.
    openEngine->disconnect();
    co_return;
}
