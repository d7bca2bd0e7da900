#pragma once

#include "engines/ikeav2_engine.h"
#include "engines/ovpn_engine.h"
#include "engines/system_events.h"
#include "engines/vpn_host_channel.h"
#include "engines/wireguard_tunnel_service.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The tunnel backends, the echo facility and the system's news that the
// connection controller works with, chosen once when it is made. Each platform folder (linux/,
// windows/) has the one factory, platform_engines.cpp, that builds its set.
struct VpnEngines {
    using Echo = std::function<QCoro::Task<std::optional<std::chrono::microseconds>>(QString host)>;

    std::unique_ptr<WireguardTunnelService> wireguard;
    std::unique_ptr<OpenVpnService> openVpn;
    std::unique_ptr<VpnHostChannel> hostChannel;
    Echo echo;
    // The wake from sleep and the network's changes.
    std::unique_ptr<SystemEvents> events;

    // The backends of the platform the client runs on; tunnel files go
    // under workDir.
    static VpnEngines platform(const QString &workDir = defaultWorkDir());
    // The folder for tunnel files beside the store.
    static QString defaultWorkDir();
};
