// Vpncontroller: the WireGuard road. Every failure ends in `disconnected`
// with a line in the developer log; this road shows no notification.
#include "controller/vpn_controller.h"

#include "api/agent_api.h"
#include "core/devlog.h"
#include "core/json_read.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "engines/server_address.h"
#include "models/connect_time.h"

using namespace std::chrono_literals;

namespace {

const QString kInterfaceName = QStringLiteral("Brontavia");
const QString kTunnelId = QStringLiteral("com.brontavia.wireguard");
constexpr auto kConfigTimeout = 20s;

QString configOf(const Json &answer)
{
    return jsonread::text(jsonread::member(answer, "config"));
}

// A failure of the configuration fetch; the fetch logs it and answers "".
struct ConfigFailure {
    QString message;
};

} // namespace

QCoro::Task<void> Vpncontroller::initWireguard()
{
    devlog::write(QStringLiteral("Initializing WireGuard"));
    const TunnelResult result = co_await m_engines.wireguard->initialize(kInterfaceName);
    if (!result.ok) {
        devlog::write(QStringLiteral("Error initializing WireGuard: ") + result.error);
        co_return;
    }
    devlog::write(QStringLiteral("WireGuard initialized for Android/Windows"));
}

void Vpncontroller::writeConnectTime()
{
    m_store.write(QString(keys::connectTime), toStd(connectTimeText(QDateTime::currentDateTime())));
}

void Vpncontroller::failWireguardConnect(const QString &error)
{
    setConnectionStatus(ConnectionStatus::disconnected);
    setIsConnecting(false);
    setConnectRequested(false);
    devlog::write(QStringLiteral("Error connecting WireGuard: ") + error);
}

QCoro::Task<void> Vpncontroller::connectWireguard(QString domain)
{
    devlog::write(QStringLiteral("Connecting to WireGuard VPN at ") + domain);
    setIsConnecting(true);
    setConnectRequested(true);
    writeConnectTime();

    // The domain goes into URLs, a file and a process's arguments.
    if (!isAcceptableServerDomain(domain)) {
        failWireguardConnect(QStringLiteral("Exception: not a valid server address: \"") + domain + u'"');
        co_return;
    }

    if (!co_await registerUserInVPS(AgentApi::baseUrlFor(domain))) {
        devlog::write(QStringLiteral("Failed to register user in VPS"));
        setIsConnecting(false);
        setConnectRequested(false);
        co_return;
    }

    const QString config = co_await getSelectedWireguardVpnConfig(AgentApi::baseUrlFor(domain));
    setIsConnecting(false);
    if (config.isEmpty()) {
        devlog::write(QStringLiteral("WireGuard configuration is empty"));
        failWireguardConnect(QStringLiteral("Exception: Empty WireGuard configuration"));
        co_return;
    }
    devlog::write(QStringLiteral("Config length: ") + QString::number(config.size()));
    m_store.write(QString(keys::fallbackWireguardConfig), toStd(config));
    m_store.write(QString(keys::fallbackWireguardServerUrl), toStd(AgentApi::baseUrlFor(domain)));

    if (!m_connectRequested)
        co_return; // a disconnect came while the configuration was fetched

    setConnectionStatus(ConnectionStatus::connecting);
    const TunnelResult started = co_await m_engines.wireguard->startVpn(domain, config, kTunnelId);
    if (!started.ok) {
        failWireguardConnect(started.error);
        co_return;
    }
    setConnectionStatus(ConnectionStatus::connected);
    devlog::write(QStringLiteral("WireGuard VPN connected successfully"));
}

QCoro::Task<QString> Vpncontroller::getSelectedWireguardVpnConfig(QString baseUrl)
{
    co_await m_store.waitUntilOpen();
    const Json storedName = m_store.read(QString(keys::name));
    QString name;
    if (storedName.is_null()) {
        devlog::write(QStringLiteral("User name is null, using default"));
        name = QStringLiteral("defaultuser");
    } else {
        name = jsonread::text(storedName);
    }
    const QString clientName = name + QStringLiteral("_windows");
    // ruinvps makes the client named "_desktop": a retry after it asks for that one.
    const QString madeClientName = name + QStringLiteral("_desktop");
    devlog::write(QStringLiteral("Requesting WireGuard config from: ") + AgentApi::clientUrl(baseUrl, clientName));

    auto fail = [](QString message) { return ConfigFailure{std::move(message)}; };
    std::optional<ConfigFailure> failure;
    QString config;

    HttpResponse response = co_await m_agent.getClient(baseUrl, clientName, kConfigTimeout,
                                                       QStringLiteral("Request timed out"));
    if (!response.received) {
        if (response.timedOut)
            devlog::write(QStringLiteral("Request timed out"));
        failure = fail(response.errorDescription());
    } else {
        devlog::write(QStringLiteral("Response status: ") + QString::number(response.status));
    }

    if (!failure && response.status == 200) {
        std::optional<Json> answer = parseJson(response.body);
        if (!answer) {
            failure = fail(QStringLiteral("FormatException: the agent's answer is not JSON"));
        } else {
            config = configOf(*answer);
            if (config.isEmpty()) {
                devlog::write(QStringLiteral("Received empty WireGuard config"));
                devlog::write(QStringLiteral("Attempting to generate a new config"));
                co_await ruinvps(baseUrl);
                const HttpResponse retry = co_await m_agent.getClient(baseUrl, madeClientName, kConfigTimeout,
                                                                      QStringLiteral("Config retry timed out"));
                if (!retry.received) {
                    if (retry.timedOut)
                        devlog::write(QStringLiteral("Config retry timeout"));
                    failure = fail(retry.errorDescription());
                } else if (retry.status == 200) {
                    answer = parseJson(retry.body);
                    if (!answer)
                        failure = fail(QStringLiteral("FormatException: the agent's answer is not JSON"));
                    else
                        config = configOf(*answer);
                }
            }
            if (!failure && !config.isEmpty()) {
                devlog::write(QStringLiteral("Successfully received WireGuard config"));
                const QString ip = jsonread::text(jsonread::member(*answer, "ip_address"));
                const QString client = jsonread::text(jsonread::member(*answer, "name"));
                const QString qr = jsonread::text(jsonread::member(*answer, "qr_code"));
                co_await m_store.write(QString(keys::currentWireguardConfig), toStd(config));
                co_await m_store.write(QString(keys::currentWireguardIp), toStd(ip));
                co_await m_store.write(QString(keys::currentWireguardClient), toStd(client));
                co_await m_store.write(QString(keys::currentWireguardQr), toStd(qr));
                co_await m_store.write(QString(keys::currentWireguardServerUrl), toStd(baseUrl));
                co_return config;
            }
            if (!failure) {
                devlog::write(QStringLiteral("WireGuard config still empty after retry"));
                const QString fallback = jsonread::text(m_store.read(QString(keys::fallbackWireguardConfig)));
                // Another host's configuration would connect somewhere the
                // user did not choose.
                const bool sameHost =
                    jsonread::text(m_store.read(QString(keys::fallbackWireguardServerUrl))) == baseUrl;
                if (!fallback.isEmpty() && sameHost) {
                    devlog::write(QStringLiteral("Using fallback WireGuard config"));
                    co_return fallback;
                }
                failure = fail(QStringLiteral("Exception: Empty WireGuard configuration"));
            }
        }
    } else if (!failure && response.status == 404) {
        devlog::write(QStringLiteral("Client not found (404), attempting to register"));
        if (co_await ruinvps(baseUrl)) {
            const HttpResponse retry = co_await m_agent.getClient(baseUrl, madeClientName, kConfigTimeout,
                                                                  QStringLiteral("Post-registration config timed out"));
            if (!retry.received && retry.timedOut) {
                devlog::write(QStringLiteral("Post-registration config timeout"));
                failure = fail(retry.errorDescription());
            } else if (retry.received && retry.status == 200) {
                const std::optional<Json> answer = parseJson(retry.body);
                config = answer ? configOf(*answer) : QString();
                if (!config.isEmpty()) {
                    devlog::write(QStringLiteral("Successfully received WireGuard config after registration"));
                    co_await m_store.write(QString(keys::currentWireguardConfig), toStd(config));
                    co_return config;
                }
            }
        }
        if (!failure)
            failure = fail(QStringLiteral("Exception: Failed to get WireGuard config after registration attempt"));
    } else if (!failure) {
        failure = fail(QStringLiteral("Exception: Failed to get WireGuard config: ") + QString::number(response.status));
    }

    devlog::write(QStringLiteral("Error getting WireGuard VPN config: ") + failure->message);
    co_return QString();
}

QCoro::Task<void> Vpncontroller::disconnectWireguard()
{
    setConnectionStatus(ConnectionStatus::disconnecting);
    setConnectRequested(false);
    setIsConnecting(false);
    const TunnelResult stopped = co_await m_engines.wireguard->stopVpn();
    setConnectionStatus(ConnectionStatus::disconnected);
    if (!stopped.ok) {
        devlog::write(QStringLiteral("Error disconnecting WireGuard: ") + stopped.error);
        co_return;
    }
    devlog::write(QStringLiteral("WireGuard VPN disconnected successfully"));
}

QCoro::Task<void> Vpncontroller::listenWireguardStatus()
{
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
    default:
        setConnectionStatus(ConnectionStatus::disconnected);
        break;
    }
}
