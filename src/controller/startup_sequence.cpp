#include "controller/startup_sequence.h"

#include "controller/vpn_controller.h"
#include "core/detached.h"
#include "core/devlog.h"

QCoro::Task<void> runStartupSequence(Vpncontroller &vpn)
{
    co_await vpn.initVpns();
    const Protocol protocol = co_await vpn.getSavedProtocol();
    vpn.setProtocol(protocol);
    devlog::write(lcApp(), QStringLiteral("Saved Protocol: ") + toText(protocol));
    vpn.documents().loadOptionsFromCache();
    co_await vpn.catalogue().getServers();
    // Not awaited: the splash moves on while the tunnel comes up.
    detached(&vpn, &Vpncontroller::connectOnStart);
}
