#pragma once

#include "core/result.h"
#include "tunnel_protocol/tunnel_request.h"
#include "tunnel_protocol/wireguard_config.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

// Stages a WireGuard tunnel service may report. The controller uses the
// first four; every other stage counts as disconnected.
enum class WireguardStage {
    connected,
    connecting,
    disconnecting,
    disconnected,
    waitingConnection,
    authenticating,
    reconnecting,
    noConnection,
    preparing,
    denied,
    exiting,
};

// The bytes the tunnel's interface has carried each way since it was made:
// the packets inside the tunnel, not WireGuard's own. Any user may read them.
struct TrafficCounters {
    quint64 received = 0;
    quint64 sent = 0;
};

// What a backend can tell of a tunnel's last WireGuard handshake.
struct LastHandshake {
    enum class Kind { unknown, none, at };
    Kind kind = Kind::unknown;
    std::chrono::seconds age{}; // at: how long ago
    bool operator==(const LastHandshake &) const = default;
};

// What holds beside the tunnel, as the tunnel service tells it: "Always
// require VPN", "Allow local network" (with the prefixes let through), and
// whether the rules block with no tunnel up.
struct TunnelProtection {
    bool alwaysRequireVpn = false;
    bool localNetwork = false;
    bool blocking = false;
    QStringList allowedLocal;
    // Under "Always require VPN": the addresses the service found for the
    // service API's and the IP lookup's host names.
    QHash<QString, QStringList> serviceHosts;
    bool operator==(const TunnelProtection &) const = default;
};
enum class ProtectionSetting { alwaysRequireVpn, localNetwork };

// The WireGuard tunnel service: one tunnel, named once by initialize().
class WireguardTunnelService
{
public:
    virtual ~WireguardTunnelService() = default;

    virtual QCoro::Task<Result<>> initialize(QString interfaceName) = 0;
    // serverAddress: the host's domain; config: the agent's configuration,
    // already checked, so no backend reads the text again.
    virtual QCoro::Task<Result<>> startVpn(QString serverAddress, WireguardConfig config, QString tunnelId) = 0;
    // What kind of failure the last failed startVpn was, as the tunnel
    // service said (WireGuard missing, another user's tunnel, the service not
    // running, ...): the window picks its message by it. A backend that
    // cannot tell says failed.
    virtual tunnel::Outcome startFailure() const { return tunnel::Outcome::failed; }
    virtual QCoro::Task<Result<>> stopVpn() = 0;
    // The first step of a location change. Where the kill switch is this
    // client's own rules and holds, it keeps holding through the change,
    // letting out nothing but the next host's agent (nextAgent,
    // "ADDRESS:PORT") until the next startVpn. Elsewhere: stopVpn().
    virtual QCoro::Task<Result<>> stopForChange(QString nextAgent)
    {
        Q_UNUSED(nextAgent);
        co_return co_await stopVpn();
    }
    // Nothing when the service gives no answer.
    virtual QCoro::Task<std::optional<WireguardStage>> stage() = 0;
    // The tunnel's last WireGuard handshake; unknown when the backend cannot
    // tell.
    virtual QCoro::Task<LastHandshake> lastHandshake() { co_return LastHandshake{}; }
    // The tunnel's traffic, read without privilege; nothing when there is no
    // tunnel or the platform cannot tell.
    virtual std::optional<TrafficCounters> counters() const { return std::nullopt; }
    // Where the kill switch is this client's own rules: puts them back when
    // they hold no more though the switch is on (a firewall service's
    // restart flushes them). Asked with the health check; fails when they
    // could not be put back. Nothing to do elsewhere.
    virtual QCoro::Task<Result<>> keepKillSwitch() { co_return success(); }

    // The kill switch: with it on, nothing leaves outside the tunnel, and
    // that holds after the tunnel drops until the user disconnects or turns
    // it off. useKillSwitch sets it for the next start and changes nothing
    // now; applyKillSwitch changes it now for a tunnel that is up, or for the
    // rules a dropped tunnel left holding.
    // Whether this system lets the tunnel service hold a kill switch at all
    // (known after initialize).
    virtual bool killSwitchAvailable() const { return true; }
    virtual void useKillSwitch(bool enabled) = 0;
    virtual QCoro::Task<Result<>> applyKillSwitch(bool enabled) = 0;

    // The settings the tunnel service keeps beside the tunnel; nothing where
    // it cannot be asked (and where there is no such service).
    virtual QCoro::Task<std::optional<TunnelProtection>> protection() { co_return std::nullopt; }
    virtual QCoro::Task<Result<>> applyProtection(ProtectionSetting setting, bool on)
    {
        Q_UNUSED(setting);
        Q_UNUSED(on);
        co_return failure(QStringLiteral("no tunnel service keeps this setting here"));
    }
    // The catalogue's agents ("ADDRESS:PORT"), which "Always require VPN"
    // lets the window reach.
    virtual QCoro::Task<Result<>> handHosts(QStringList agents)
    {
        Q_UNUSED(agents);
        co_return success();
    }
};

