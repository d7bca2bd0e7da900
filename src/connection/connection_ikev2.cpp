// Connection: the IKEv2 road through the native host channel. Unlike the
// WireGuard road it tells the user about its failures.
#include "connection/connection.h"

#include "api/agent_api.h"
#include "api/agent_clients.h"
#include "core/devlog.h"
#include "core/json_read.h"
#include "core/observable.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "core/user_messages.h"
#include "engines/server_address.h"

// Raises or drops the IKEv2 tunnel according to the phase: a press while under way disconnects, a
// press while down draws a host and runs connectIkeav2. That connect goes through the store, the
// host's agent and the native engine in turn, and a failure steps the phase back before the user
// is told.
QCoro::Task<bool> Connection::toggleIkeav2()
{
    if (isUnderWay(phase())) {
        co_await disconnectIkeav2();
        // disconnectIkeav2 leaves this key alone, so the time stored by writeConnectTime is
        // cleared here.
        co_await m_store.remove(QString(keys::connectTime));
        co_return false;
    }
    // A phase that is neither under way nor down ignores the press, and no host is drawn.
    if (!isDown(phase()))
        co_return false;
    const QString domain = drawnDomain();
    devlog::write(lcConnection(), QStringLiteral("Selected server domain for IKEv2: ") + domain);
    co_await connectIkeav2(domain);
    co_return true;
}

// Takes no phase step and shows no message: switchPlace has already entered the switching phase,
// logs an error itself and then connects to the next place.
QCoro::Task<Result<>> Connection::stopIkeav2()
{
    return m_ikev2Engine.disconnect();
}

QCoro::Task<void> Connection::connectIkeav2(QString domain)
{
    devlog::write(lcTunnel(), QStringLiteral("Connecting to IKEv2 VPN at ") + domain);
    co_await m_store.waitUntilOpen();
    // A refused step ends the connect before the current host is touched.
    if (!step(ConnectionEvent::connectAsked))
        co_return;
    // Uses up the host drawn for this domain; with no match, the host source looks the name up.
    setCurrentHost(takeChosenHost(domain));

    auto giveUp = [this](const UserMessage &message) {
        step(ConnectionEvent::failed);
        usermessage::show(message);
    };

    // The domain goes into URLs and to the native host, as on the
    // WireGuard road.
    if (!isAcceptableServerDomain(domain)) {
        devlog::warn(lcTunnel(), QStringLiteral("Not a valid server address: \"") + domain + u'"');
        giveUp(usermessage::hostNotResponding());
        co_return;
    }

    if (!co_await m_provisioning.registerUserInikv2(AgentApi::baseUrlFor(domain))) {
        devlog::warn(lcTunnel(), QStringLiteral("Failed to register user in VPS"));
        giveUp(usermessage::hostNotResponding());
        co_return;
    }
    writeConnectTime();

    const QString userName = agentclient::platformClient(jsonread::text(m_store.read(QString(keys::name))));
    const Json storedPassword = m_store.read(QString(keys::password));
    const QString password = jsonread::text(storedPassword);
    if (storedPassword.is_string() && password.isEmpty()) {
        devlog::write(lcTunnel(), QStringLiteral("Username or password is missing"));
        giveUp(usermessage::credentialsMissing());
        co_return;
    }
    // Without this test, a disconnect made during the waits above would still be followed by
    // raising the tunnel.
    if (phase() != ConnectionPhase::fetching)
        co_return; // a disconnect came meanwhile
    step(ConnectionEvent::configured);

    const bool killSwitch = jsonread::flag(m_store.read(QString(keys::killSwitchEnabled)));
    const Json dns = m_store.read(QString(keys::dnsServers));
    // An unset DNS entry goes on as nullopt, which keeps it distinct from stored text.
    const std::optional<QString> dnsText = dns.is_null() ? std::nullopt : std::optional(jsonread::text(dns));
    const Result<> connected =
        co_await m_ikev2Engine.connectTheIKEAV2(domain, userName, password, killSwitch, dnsText);
    if (!connected.ok()) {
        devlog::warn(lcTunnel(), QStringLiteral("Error connecting IKEv2: ") + connected.error());
        giveUp(usermessage::connectFailed(connected.error()));
        co_return;
    }
    devlog::write(lcTunnel(), QStringLiteral("IKEv2 VPN connection initiated"));

    const auto roundTrip = co_await m_engines.echo(domain);
    if (roundTrip) {
        // Whole division drops the fraction: a count of 25900 gives 25 ms, and 999 gives 0. With
        // no reply the previous figure stays.
        assignAndNotify(m_pingMs, int(roundTrip->count() / 1000), this, &Connection::pingMsChanged);
        devlog::write(lcTunnel(), QStringLiteral("Ping speed: ") + QString::number(m_pingMs) + QStringLiteral("ms"));
    }
}

QCoro::Task<void> Connection::disconnectIkeav2()
{
    devlog::write(lcTunnel(), QStringLiteral("Disconnecting IKEv2"));
    // Stepping before the wait lets a connect still in progress see the changed phase.
    step(ConnectionEvent::disconnectAsked);
    const Result<> result = co_await m_ikev2Engine.disconnect();
    // Taken before the result is examined, so a failed disconnect does not hold the phase either.
    step(ConnectionEvent::stopped);
    if (!result.ok()) {
        devlog::warn(lcTunnel(), QStringLiteral("Error disconnecting IKEv2: ") + result.error());
        usermessage::show(usermessage::disconnectFailed(result.error()));
        co_return;
    }
    devlog::write(lcTunnel(), QStringLiteral("IKEv2 disconnected successfully"));
}

// The native host channel reports no stage: the phase stands as the road
// left it.
QCoro::Task<void> Connection::listenIkeav2Status()
{
    co_return;
}
