/*
 * Gets a host's WireGuard configuration from its agent, checks it and stores it for later
 * connects. configuration() runs the whole path: user name from the store, fetch(), parse, then
 * keep(). fetch() asks for the platform client and hands over to one of two retries: an answer
 * without a configuration may end in the stored fallback, a 404 may not. All three return the raw
 * text as Fetched, so whichever way it came, it passes the same parse before use.
 */
#include "connection/wireguard_road.h"

#include "api/agent_api.h"
#include "api/agent_clients.h"
#include "connection/agent_provisioning.h"
#include "core/connect_trace.h"
#include "core/detached.h"
#include "core/devlog.h"
#include "core/json_read.h"
#include "core/store.h"
#include "core/store_keys.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kConfigTimeout = 20s;
const QString kAgentNotJson = QStringLiteral("FormatException: the agent's answer is not JSON");

// An empty result is how the callers recognise an answer that carries no configuration.
QString configOf(const Json &answer)
{
    return jsonread::text(jsonread::member(answer, "config"));
}

} // namespace

// The coroutines here take their strings by value: the frame then owns them across the waits, when
// a caller's temporary may be gone.
QCoro::Task<Result<WireguardConfig>> WireguardRoad::configuration(QString baseUrl)
{
    // The name is read right below, so the store has to be open first.
    co_await m_store.waitUntilOpen();
    const Json storedName = m_store.read(QString(keys::name));
    QString userName;
    // Only a null entry gets the default name; any other stored value is used as jsonread::text
    // gives it.
    if (storedName.is_null()) {
        devlog::write(lcTunnel(), QStringLiteral("User name is null, using default"));
        userName = QStringLiteral("defaultuser");
    } else {
        userName = jsonread::text(storedName);
    }
    const Result<Fetched> fetched = co_await fetch(baseUrl, userName);
    connecttrace::mark("configuration fetched (agent)");
    // The detailed reason goes to the log, while the caller gets one fixed message whatever went
    // wrong in the fetch.
    if (!fetched) {
        devlog::warn(lcTunnel(), QStringLiteral("Error getting WireGuard VPN config: ") + fetched.error());
        devlog::write(lcTunnel(), QStringLiteral("WireGuard configuration is empty"));
        co_return failure(QStringLiteral("Exception: Empty WireGuard configuration"));
    }
    devlog::write(lcTunnel(), QStringLiteral("Config length: ") + QString::number(fetched->text.size()));
    // Read once against the allow-list; only what it accepts is kept or used.
    Result<WireguardConfig> checked = WireguardConfig::parse(fetched->text);
    if (!checked)
        co_return failure(QStringLiteral("refused WireGuard configuration: ") + checked.error());
    connecttrace::mark("configuration checked");
    // A fallback came out of the store, so it is not written back. What is kept otherwise is the
    // text rebuilt from the parsed configuration, not the agent's own wording.
    if (!fetched->fromFallback)
        keep(baseUrl, checked->toText(), fetched->answer);
    connecttrace::mark("configuration kept");
    co_return checked;
}

// The platform client's configuration; an agent without one, or one that
// does not know the client, gets a second chance through the recovery
// client.
QCoro::Task<Result<WireguardRoad::Fetched>> WireguardRoad::fetch(QString baseUrl, QString userName)
{
    const QString clientName = agentclient::platformClient(userName);
    devlog::write(lcTunnel(), QStringLiteral("Requesting WireGuard config from: ") + AgentApi::clientUrl(baseUrl, clientName));
    const HttpResponse response =
        co_await m_agent.getClient(baseUrl, clientName, kConfigTimeout, QStringLiteral("Request timed out"));
    // No HTTP answer at all ends the fetch here: neither the recovery client nor the fallback is
    // tried for a host that could not be reached.
    if (!response.received) {
        if (response.timedOut)
            devlog::write(lcTunnel(), QStringLiteral("Request timed out"));
        co_return failure(response.errorDescription());
    }
    devlog::write(lcTunnel(), QStringLiteral("Response status: ") + QString::number(response.status));
    // Has to come before the general status check, which would turn an unknown client into a plain
    // failure without a retry.
    if (response.status == 404)
        co_return co_await retryAfterMissingClient(baseUrl, userName);
    if (response.status != 200)
        co_return failure(QStringLiteral("Exception: Failed to get WireGuard config: ") + QString::number(response.status));

    // An answer that is not JSON fails at once; only a readable one without a configuration is
    // worth the retry below.
    const Result<Json> answer = response.json(kAgentNotJson);
    if (!answer)
        co_return failure(answer.error());
    if (configOf(*answer).isEmpty())
        co_return co_await retryAfterEmptyConfig(baseUrl, userName);
    devlog::write(lcTunnel(), QStringLiteral("Successfully received WireGuard config"));
    co_return Fetched{configOf(*answer), *answer};
}

QCoro::Task<Result<WireguardRoad::Fetched>> WireguardRoad::retryAfterEmptyConfig(QString baseUrl, QString userName)
{
    devlog::write(lcTunnel(), QStringLiteral("Received empty WireGuard config"));
    devlog::write(lcTunnel(), QStringLiteral("Attempting to generate a new config"));
    // The result is not looked at: the recovery client is asked either way, and the fallback
    // remains if that brings nothing. The 404 path, which has no fallback, stops on a failure
    // instead.
    co_await m_provisioning.ruinvps(baseUrl);
    const HttpResponse retry = co_await m_agent.getClient(baseUrl, agentclient::recoveryClient(userName),
                                                          kConfigTimeout, QStringLiteral("Config retry timed out"));
    // A retry without any answer fails here and does not reach the fallback.
    if (!retry.received) {
        if (retry.timedOut)
            devlog::write(lcTunnel(), QStringLiteral("Config retry timeout"));
        co_return failure(retry.errorDescription());
    }
    // Another status, or a 200 whose configuration is empty again, falls through to the stored
    // fallback; a 200 that is not JSON fails.
    if (retry.status == 200) {
        const Result<Json> answer = retry.json(kAgentNotJson);
        if (!answer)
            co_return failure(answer.error());
        if (!configOf(*answer).isEmpty()) {
            devlog::write(lcTunnel(), QStringLiteral("Successfully received WireGuard config"));
            co_return Fetched{configOf(*answer), *answer};
        }
    }

    devlog::write(lcTunnel(), QStringLiteral("WireGuard config still empty after retry"));
    const QString fallback = jsonread::text(m_store.read(QString(keys::fallbackWireguardConfig)));
    // Another host's configuration would connect somewhere the user did not
    // choose.
    const bool sameHost = jsonread::text(m_store.read(QString(keys::fallbackWireguardServerUrl))) == baseUrl;
    if (fallback.isEmpty() || !sameHost)
        co_return failure(QStringLiteral("Exception: Empty WireGuard configuration"));
    devlog::write(lcTunnel(), QStringLiteral("Using fallback WireGuard config"));
    // The flag keeps configuration() from storing this text again; it is still parsed like a fresh
    // one.
    co_return Fetched{fallback, Json(), true};
}

QCoro::Task<Result<WireguardRoad::Fetched>> WireguardRoad::retryAfterMissingClient(QString baseUrl, QString userName)
{
    devlog::write(lcTunnel(), QStringLiteral("Client not found (404), attempting to register"));
    const QString afterRegistration =
        QStringLiteral("Exception: Failed to get WireGuard config after registration attempt");
    // Without a successful registration, asking for the recovery client is pointless, so the path
    // ends here.
    if (!co_await m_provisioning.ruinvps(baseUrl))
        co_return failure(afterRegistration);
    const HttpResponse retry =
        co_await m_agent.getClient(baseUrl, agentclient::recoveryClient(userName), kConfigTimeout,
                                   QStringLiteral("Post-registration config timed out"));
    // Only a timeout keeps its own description; other failures after the registration share one
    // message.
    if (!retry.received && retry.timedOut) {
        devlog::write(lcTunnel(), QStringLiteral("Post-registration config timeout"));
        co_return failure(retry.errorDescription());
    }
    if (!retry.received || retry.status != 200)
        co_return failure(afterRegistration);
    // Unreadable JSON becomes a null value, whose configuration is empty, so it ends in the same
    // failure as a missing one.
    const QString config = configOf(retry.json(kAgentNotJson).valueOr(Json()));
    if (config.isEmpty())
        co_return failure(afterRegistration);
    devlog::write(lcTunnel(), QStringLiteral("Successfully received WireGuard config after registration"));
    // With a null answer, keep() stores the configuration and the fallback pair but skips the
    // address, client and QR entries.
    co_return Fetched{config, Json()};
}

// The checked text becomes the current configuration and this host's
// fallback; the agent's answer, where there was one, says the rest. The
// store holds every value at once; its file and the keychain take them in
// this order while the tunnel is raised, not before: the connect waits on
// the agent and the tunnel service, never on a save.
void WireguardRoad::keep(const QString &baseUrl, const QString &checkedText, const Json &answer)
{
    detached(&m_store, &Store::write, QString(keys::currentWireguardConfig), toStd(checkedText));
    // A null answer has no fields to read; writing them anyway would replace the stored details
    // with blanks.
    if (answer.is_object()) {
        const Json ip = toStd(jsonread::text(jsonread::member(answer, "ip_address")));
        const Json client = toStd(jsonread::text(jsonread::member(answer, "name")));
        const Json qr = toStd(jsonread::text(jsonread::member(answer, "qr_code")));
        detached(&m_store, &Store::write, QString(keys::currentWireguardIp), ip);
        detached(&m_store, &Store::write, QString(keys::currentWireguardClient), client);
        detached(&m_store, &Store::write, QString(keys::currentWireguardQr), qr);
        detached(&m_store, &Store::write, QString(keys::currentWireguardServerUrl), toStd(baseUrl));
    }
    // The text and the URL belong together: retryAfterEmptyConfig() uses the text only when the
    // URL matches the host being asked for.
    detached(&m_store, &Store::write, QString(keys::fallbackWireguardConfig), toStd(checkedText));
    detached(&m_store, &Store::write, QString(keys::fallbackWireguardServerUrl), toStd(baseUrl));
}
