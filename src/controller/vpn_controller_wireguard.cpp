// Vpncontroller: the WireGuard road. Every failure ends in `disconnected`
// with a line in the developer log; this road shows no notification.
#include "controller/vpn_controller.h"

#include "core/detached.h"
#include "api/agent_api.h"
#include "api/agent_clients.h"
#include "core/devlog.h"
#include "core/json_read.h"
#include "core/notifications.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "engines/server_address.h"
#include "models/connect_time.h"
#include "tunnel_protocol/tunnel_request.h"

using namespace std::chrono_literals;

namespace {

const QString kInterfaceName = QStringLiteral("Brontavia");
const QString kTunnelId = QStringLiteral("com.brontavia.wireguard");
// Applies to each getClient request by itself, so a fetch that goes on to its retry can spend
// nearly 20 s on the first request and 20 s on the second, besides the registration between them.
constexpr auto kConfigTimeout = 20s;

QString configOf(const Json &answer)
{
    return jsonread::text(jsonread::member(answer, "config"));
}

const QString kAgentNotJson = QStringLiteral("FormatException: the agent's answer is not JSON");

} // namespace

// A failure is only logged. The task carries no result, so whoever awaits it cannot tell whether
// the engine is ready.
QCoro::Task<void> Vpncontroller::initWireguard()
{
    devlog::write(lcTunnel(), QStringLiteral("Initializing WireGuard"));
    const Result<> result = co_await m_engines.wireguard->initialize(kInterfaceName);
    if (!result) {
        devlog::warn(lcTunnel(), QStringLiteral("Error initializing WireGuard: ") + result.error());
        co_return;
    }
    devlog::write(lcTunnel(), QStringLiteral("WireGuard initialized for Android/Windows"));
}

void Vpncontroller::writeConnectTime()
{
    // Detached, so the connect goes on without waiting for the save.
    detached(&m_store, &Store::write, QString(keys::connectTime), toStd(connectTimeText(QDateTime::currentDateTime())));
}

// The common end of a failed connect: both flags are cleared along with the status, so
// listenWireguardStatus does not go on reporting `connecting` and a new attempt starts from a
// clean state.
void Vpncontroller::failWireguardConnect(const QString &error)
{
    setConnectionStatus(ConnectionStatus::disconnected);
    setIsConnecting(false);
    setConnectRequested(false);
    devlog::warn(lcTunnel(), QStringLiteral("Error connecting WireGuard: ") + error);
}

// Runs in a fixed order: check the address, register the user, fetch the configuration, parse it,
// start the tunnel. m_connectRequested carries a cancellation across the awaits: it is set here,
// disconnectWireguard clears it, and it is read again once the fetch has returned.
QCoro::Task<void> Vpncontroller::connectWireguard(QString domain)
{
    devlog::write(lcTunnel(), QStringLiteral("Connecting to WireGuard VPN at ") + domain);
    setIsConnecting(true);
    setConnectRequested(true);
    writeConnectTime();

    // The domain goes into URLs, a file and a process's arguments.
    if (!isAcceptableServerDomain(domain)) {
        failWireguardConnect(QStringLiteral("Exception: not a valid server address: \"") + domain + u'"');
        co_return;
    }
    const QString agentUrl = AgentApi::baseUrlFor(domain);

    // Registration comes before the fetch because the agent is then asked for a client by name.
    // Without it the attempt ends here and no configuration is requested.
    if (!co_await registerUserInVPS(agentUrl)) {
        devlog::warn(lcTunnel(), QStringLiteral("Failed to register user in VPS"));
        setIsConnecting(false);
        setConnectRequested(false);
        co_return;
    }

    const QString config = co_await getSelectedWireguardVpnConfig(agentUrl);
    // Cleared as soon as the fetch is over, whatever it brought. From here on
    // listenWireguardStatus asks the engine for its stage instead of answering `connecting` from
    // the flag.
    setIsConnecting(false);
    // getSelectedWireguardVpnConfig returns an empty string for each of its failures and has
    // logged the cause, so this is the one test needed here.
    if (config.isEmpty()) {
        devlog::write(lcTunnel(), QStringLiteral("WireGuard configuration is empty"));
        failWireguardConnect(QStringLiteral("Exception: Empty WireGuard configuration"));
        co_return;
    }
    devlog::write(lcTunnel(), QStringLiteral("Config length: ") + QString::number(config.size()));
    // The text and the agent's URL are saved as a pair: retryAfterEmptyConfig uses the text only
    // when the URL beside it equals the one being connected to. Changing one without the other
    // would break that test.
    detached(&m_store, &Store::write, QString(keys::fallbackWireguardConfig), toStd(config));
    detached(&m_store, &Store::write, QString(keys::fallbackWireguardServerUrl), toStd(agentUrl));

    if (!m_connectRequested)
        co_return; // a disconnect came while the configuration was fetched

    // Set only after the test above, so a cancelled attempt does not write `connecting` over the
    // status that disconnectWireguard has set.
    setConnectionStatus(ConnectionStatus::connecting);
    // Read once against the allow-list; the backends take only checked values.
    Result<WireguardConfig> checked = WireguardConfig::parse(config);
    if (!checked) {
        failWireguardConnect(QStringLiteral("refused WireGuard configuration: ") + checked.error());
        co_return;
    }
    // The parsed configuration is moved into the engine, so `checked` must not be read after this
    // line.
    const Result<> started = co_await m_engines.wireguard->startVpn(domain, std::move(*checked), kTunnelId);
    if (!started) {
        // The cause is recognised by the start of the error text, so whatever follows the marker
        // may vary. The user has to act on this one, so it gets a snack bar as well as the log
        // line; other start errors are only logged.
        if (started.error().startsWith(QLatin1String(tunnel::kWireguardMissing)))
            showCustomSnackBar(MessageKind::error, QStringLiteral("WireGuard for Windows is missing"),
                               QStringLiteral("Brontavia VPN connects through WireGuard for Windows. Install it "
                                              "from wireguard.com/install, then connect again."));
        failWireguardConnect(started.error());
        co_return;
    }
    setConnectionStatus(ConnectionStatus::connected);
    devlog::write(lcTunnel(), QStringLiteral("WireGuard VPN connected successfully"));
}

// The configuration in three steps: the platform client's configuration
// (fetchWireguardConfig), a retry through the recovery client when the agent
// has none or does not know the client (retryAfter...), and keeping what
// arrived (keepWireguardConfig). A failure is logged once, here.
QCoro::Task<QString> Vpncontroller::getSelectedWireguardVpnConfig(QString baseUrl)
{
    // The reads in this method and in the retry below it do not wait, so the store must be open
    // before the first of them.
    co_await m_store.waitUntilOpen();
    const Json storedName = m_store.read(QString(keys::name));
    QString userName;
    // Only a null name is replaced by the default; any other stored value goes through
    // jsonread::text as it is.
    if (storedName.is_null()) {
        devlog::write(lcTunnel(), QStringLiteral("User name is null, using default"));
        userName = QStringLiteral("defaultuser");
    } else {
        userName = jsonread::text(storedName);
    }
    const Result<QString> config = co_await fetchWireguardConfig(baseUrl, userName);
    // The error stops here: it is logged and becomes an empty string, which connectWireguard takes
    // as a failed attempt.
    if (!config) {
        devlog::warn(lcTunnel(), QStringLiteral("Error getting WireGuard VPN config: ") + config.error());
        co_return QString();
    }
    co_return *config;
}

// The agent's answer chooses the road: 404 goes to retryAfterMissingClient, 200 with an empty
// configuration to retryAfterEmptyConfig, and 200 with a text to keepWireguardConfig. No answer,
// or another status, fails without a retry; a 500, for instance, ends as "Failed to get WireGuard
// config: 500".
QCoro::Task<Result<QString>> Vpncontroller::fetchWireguardConfig(QString baseUrl, QString userName)
{
    const QString clientName = agentclient::platformClient(userName);
    devlog::write(lcTunnel(), QStringLiteral("Requesting WireGuard config from: ") + AgentApi::clientUrl(baseUrl, clientName));
    const HttpResponse response =
        co_await m_agent.getClient(baseUrl, clientName, kConfigTimeout, QStringLiteral("Request timed out"));
    if (!response.received) {
        if (response.timedOut)
            devlog::write(lcTunnel(), QStringLiteral("Request timed out"));
        co_return failure(response.errorDescription());
    }
    devlog::write(lcTunnel(), QStringLiteral("Response status: ") + QString::number(response.status));
    if (response.status == 404)
        co_return co_await retryAfterMissingClient(baseUrl, userName);
    if (response.status != 200)
        co_return failure(QStringLiteral("Exception: Failed to get WireGuard config: ") + QString::number(response.status));

    // The parse error carries the text of kAgentNotJson, so the log says the body was unreadable
    // rather than that the configuration was empty.
    const Result<Json> answer = response.json(kAgentNotJson);
    if (!answer)
        co_return failure(answer.error());
    if (configOf(*answer).isEmpty())
        co_return co_await retryAfterEmptyConfig(baseUrl, userName);
    co_return co_await keepWireguardConfig(baseUrl, *answer);
}

QCoro::Task<Result<QString>> Vpncontroller::retryAfterEmptyConfig(QString baseUrl, QString userName)
{
    devlog::write(lcTunnel(), QStringLiteral("Received empty WireGuard config"));
    devlog::write(lcTunnel(), QStringLiteral("Attempting to generate a new config"));
    // The outcome is not looked at: the recovery client is asked either way, since the stored
    // fallback can still serve. retryAfterMissingClient, which has no fallback, stops when this
    // step fails.
    co_await ruinvps(baseUrl);
    const HttpResponse retry = co_await m_agent.getClient(baseUrl, agentclient::recoveryClient(userName),
                                                          kConfigTimeout, QStringLiteral("Config retry timed out"));
    // No answer at all ends the attempt here; the stored fallback is used only after the agent has
    // answered.
    if (!retry.received) {
        if (retry.timedOut)
            devlog::write(lcTunnel(), QStringLiteral("Config retry timeout"));
        co_return failure(retry.errorDescription());
    }
    // A status other than 200 is not an error of its own. It falls through to the fallback below,
    // just like a 200 whose configuration is empty.
    if (retry.status == 200) {
        const Result<Json> answer = retry.json(kAgentNotJson);
        if (!answer)
            co_return failure(answer.error());
        if (!configOf(*answer).isEmpty())
            co_return co_await keepWireguardConfig(baseUrl, *answer);
    }

    devlog::write(lcTunnel(), QStringLiteral("WireGuard config still empty after retry"));
    const QString fallback = jsonread::text(m_store.read(QString(keys::fallbackWireguardConfig)));
    // Another host's configuration would connect somewhere the user did not
    // choose.
    const bool sameHost = jsonread::text(m_store.read(QString(keys::fallbackWireguardServerUrl))) == baseUrl;
    // Both tests must pass. A text saved for one agent URL is refused when baseUrl is another, and
    // the comparison is exact, so the two must be built the same way, as AgentApi::baseUrlFor does
    // in connectWireguard.
    if (fallback.isEmpty() || !sameHost)
        co_return failure(QStringLiteral("Exception: Empty WireGuard configuration"));
    devlog::write(lcTunnel(), QStringLiteral("Using fallback WireGuard config"));
    // Returned without keepWireguardConfig, so the stored current values stay as they were.
    co_return fallback;
}

QCoro::Task<Result<QString>> Vpncontroller::retryAfterMissingClient(QString baseUrl, QString userName)
{
    devlog::write(lcTunnel(), QStringLiteral("Client not found (404), attempting to register"));
    const QString afterRegistration =
        QStringLiteral("Exception: Failed to get WireGuard config after registration attempt");
    // A client the agent does not know cannot be fetched until it is registered, so a failed
    // registration makes the second request pointless.
    if (!co_await ruinvps(baseUrl))
        co_return failure(afterRegistration);
    const HttpResponse retry =
        co_await m_agent.getClient(baseUrl, agentclient::recoveryClient(userName), kConfigTimeout,
                                   QStringLiteral("Post-registration config timed out"));
    // A time-out keeps its own description; the other failures after the registration share one
    // message.
    if (!retry.received && retry.timedOut) {
        devlog::write(lcTunnel(), QStringLiteral("Post-registration config timeout"));
        co_return failure(retry.errorDescription());
    }
    if (!retry.received || retry.status != 200)
        co_return failure(afterRegistration);
    // An answer that is not JSON becomes a null Json here, so it ends in the same empty test as an
    // answer without a configuration.
    const QString config = configOf(retry.json(kAgentNotJson).valueOr(Json()));
    if (config.isEmpty())
        co_return failure(afterRegistration);
    devlog::write(lcTunnel(), QStringLiteral("Successfully received WireGuard config after registration"));
    // This path stores the text alone; the other fields of the answer are not read.
    co_await m_store.write(QString(keys::currentWireguardConfig), toStd(config));
    co_return config;
}

// The parameters are taken by value because the coroutine is suspended at each write and must own
// what it still needs afterwards. The writes are awaited one after another, so the caller gets the
// text only once the last has finished.
QCoro::Task<Result<QString>> Vpncontroller::keepWireguardConfig(QString baseUrl, Json answer)
{
    devlog::write(lcTunnel(), QStringLiteral("Successfully received WireGuard config"));
    const QString config = configOf(answer);
    const QString ip = jsonread::text(jsonread::member(answer, "ip_address"));
    const QString client = jsonread::text(jsonread::member(answer, "name"));
    const QString qr = jsonread::text(jsonread::member(answer, "qr_code"));
    co_await m_store.write(QString(keys::currentWireguardConfig), toStd(config));
    co_await m_store.write(QString(keys::currentWireguardIp), toStd(ip));
    co_await m_store.write(QString(keys::currentWireguardClient), toStd(client));
    co_await m_store.write(QString(keys::currentWireguardQr), toStd(qr));
    co_await m_store.write(QString(keys::currentWireguardServerUrl), toStd(baseUrl));
    co_return config;
}

QCoro::Task<void> Vpncontroller::disconnectWireguard()
{
    setConnectionStatus(ConnectionStatus::disconnecting);
    // Cleared before the engine is awaited, so a connect still fetching its configuration sees it
    // on return and does not start a tunnel.
    setConnectRequested(false);
    setIsConnecting(false);
    const Result<> stopped = co_await m_engines.wireguard->stopVpn();
    // Set whether or not the stop succeeded; a failure shows only in the log.
    setConnectionStatus(ConnectionStatus::disconnected);
    if (!stopped) {
        devlog::warn(lcTunnel(), QStringLiteral("Error disconnecting WireGuard: ") + stopped.error());
        co_return;
    }
    devlog::write(lcTunnel(), QStringLiteral("WireGuard VPN disconnected successfully"));
}

// Takes one reading of the engine's stage and turns it into a status; it does not subscribe to
// later changes.
QCoro::Task<void> Vpncontroller::listenWireguardStatus()
{
    // While the user is being registered and the configuration fetched, the engine has not been
    // asked to start, so its stage would not show that a connect is under way.
    if (m_isConnecting) {
        setConnectionStatus(ConnectionStatus::connecting);
        co_return;
    }
    const std::optional<WireguardStage> stage = co_await m_engines.wireguard->stage();
    if (!stage) {
        setConnectionStatus(ConnectionStatus::disconnected);
        co_return;
    }
    switch (*stage) {
    case WireguardStage::connected:
        setConnectionStatus(ConnectionStatus::connected);
        break;
    case WireguardStage::connecting:
        setConnectionStatus(ConnectionStatus::connecting);
        break;
    case WireguardStage::disconnecting:
        setConnectionStatus(ConnectionStatus::disconnecting);
        break;
    // Stages without a case of their own count as not connected.
    default:
        setConnectionStatus(ConnectionStatus::disconnected);
        break;
    }
}
