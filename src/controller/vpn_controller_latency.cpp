// Vpncontroller: latency probing of one host per sub-location.
#include "controller/vpn_controller.h"

#include "core/devlog.h"

namespace {
constexpr int kNoMeasurement = 999;
}

QCoro::Task<int> Vpncontroller::pingIPAddress(QString address)
{
    const auto roundTrip = co_await m_engines.echo(std::move(address));
    co_return roundTrip ? int(roundTrip->count() / 1000) : kNoMeasurement;
}

QCoro::Task<void> Vpncontroller::pingAllServers()
{
    setIsLoadingServers(true);
    devlog::write(lcLatency(), QStringLiteral("Pinging all servers..."));
    // The run walks the catalogue as it was when it started; the records are
    // shared, so a location dropped by a reload meanwhile stays alive.
    const MainServerList locations = m_serverResponse.servers;
    for (const MainServerPtr &location : locations) {
        for (SubServer &sub : location->subServers) {
            if (sub.vpsGroup.servers.empty()) {
                devlog::warn(lcLatency(), QStringLiteral("Error pinging servers: RangeError: the host group of \"")
                              + sub.name + QStringLiteral("\" lists no host"));
                setIsLoadingServers(false);
                co_return;
            }
            const QString address = sub.vpsGroup.servers.front().ipAddress;
            const int latency = address.isEmpty() ? kNoMeasurement : co_await pingIPAddress(address);
            // The record may have been reshaped while the probe ran.
            if (!sub.vpsGroup.servers.empty())
                sub.vpsGroup.servers.front().latency = latency;
        }
    }
    setIsLoadingServers(false);
}
