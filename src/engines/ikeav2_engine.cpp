/*
 * Starts and stops an IKEv2 connection by invoking named methods on the host channel. A connect
 * first gathers the split tunnel mode, the selected apps and the DNS servers, writes them to the
 * tunnel log, then invokes "connect" with the arguments built by connectArguments. The channel's
 * result goes back to the caller unchanged. Store and channel are held by reference, so both must
 * outlive the engine and its running tasks.
 */
#include "engines/ikeav2_engine.h"

#include "core/devlog.h"
#include "core/json.h"
#include "core/store.h"
#include "core/store_keys.h"

namespace {

// Built outside the coroutine: GCC 12 miscompiles braced lists of pairs
// inside coroutine bodies.
VpnHostChannel::Arguments connectArguments(const QString &domain, const QString &userName, const QString &password,
                                           bool killSwitch)
{
    // The values all travel as strings, so the kill switch goes as the word "true" or "false".
    return {{QStringLiteral("Type"), QStringLiteral("IKEv2")},
            {QStringLiteral("Server"), domain},
            {QStringLiteral("Username"), userName},
            {QStringLiteral("Password"), password},
            {QStringLiteral("Name"), QStringLiteral("Brontavia VPN")},
            {QStringLiteral("KillSwitch"), killSwitch ? QStringLiteral("true") : QStringLiteral("false")}};
}

} // namespace

// Refuses whatever is asked and puts the method's name in the error, so a caller gets an ordinary
// failure instead of having to test for a channel.
QCoro::Task<Result<>> MissingVpnHostChannel::invoke(QString method, Arguments arguments)
{
    Q_UNUSED(arguments);
    co_return failure(QStringLiteral("IKEv2 is not available on this platform (no native host for \"%1\")")
                                        .arg(method));
}

QCoro::Task<void> Ikeav2EngineAndIpSec::initIkeav2()
{
    co_return;
}

QCoro::Task<Result<>> Ikeav2EngineAndIpSec::connectTheIKEAV2(QString domain, QString userName, QString password,
                                                                 bool killSwitch, std::optional<QString> dns)
{
    co_await initIkeav2();
    const Json mode = m_store.read(QString(keys::splitTunnelMode));
    // A stored value that is not an integer counts as mode 0.
    const int splitMode = mode.is_number_integer() ? mode.get<int>() : 0;
    QStringList apps;
    if (const Json *stored = m_store.find(QString(keys::selectedApps)); stored && stored->is_array()) {
        for (const Json &app : *stored) {
            if (app.is_string())
                apps << fromStd(app.get<std::string>());
        }
    }
    // Only an absent value reads the store. A passed empty string skips it and takes the default
    // below, so dns holds a value by the time it is dereferenced for the log.
    if (!dns) {
        const Json stored = m_store.read(QString(keys::dnsServers));
        if (stored.is_string())
            dns = fromStd(stored.get<std::string>());
    }
    if (!dns || dns->isEmpty())
        dns = QStringLiteral("1.1.1.1,1.0.0.1");

    devlog::write(lcTunnel(), QStringLiteral("Split tunnel mode: %1").arg(splitMode));
    devlog::write(lcTunnel(), QStringLiteral("Kill switch: ") + (killSwitch ? QStringLiteral("true") : QStringLiteral("false")));
    devlog::write(lcTunnel(), QStringLiteral("Selected apps: ") + apps.join(QStringLiteral(", ")));
    devlog::write(lcTunnel(), QStringLiteral("DNS servers: ") + *dns);

    co_return co_await m_channel.invoke(QStringLiteral("connect"),
                                        connectArguments(domain, userName, password, killSwitch));
}

QCoro::Task<Result<>> Ikeav2EngineAndIpSec::disconnect()
{
    co_return co_await m_channel.invoke(QStringLiteral("disconnect"), VpnHostChannel::Arguments());
}
