/*
 * Plays a VPS agent over HTTP, with its WireGuard, IKEv2 and OpenVPN clients held in memory. Each
 * request is recorded, checked for the API token and routed to a handler; the delay and any fault
 * set for its path are applied to the answer last. Switches bend single answers so that tests can
 * bring about errors, empty configurations or missing clients. Clients made by a generate request
 * are what later configuration and delete requests find, until reset() clears them.
 */
#include "dev_agent.h"

#include "core/build_settings.h"
#include "core/json.h"
#include "core/json_read.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUrl>

namespace {

DevResponse error(int status, const char *message)
{
    Json body = Json::object();
    body["error"] = message;
    return jsonResponse(status, body);
}

// With asText the flag is the string "true" and not a boolean, so that a caller can be tried with
// both forms.
DevResponse success(bool asText = false)
{
    Json body = Json::object();
    if (asText)
        body["success"] = "true";
    else
        body["success"] = true;
    return jsonResponse(200, body);
}

// Runs the wg tool and blocks the calling thread, up to 5 s for the start and 5 s for the end.
// Each failure gives an empty string, which callers take as the error sign.
QString runWg(const QStringList &arguments, const QByteArray &input)
{
    QProcess wg;
    wg.start(QStringLiteral("wg"), arguments);
    if (!wg.waitForStarted(5000))
        return {};
    wg.write(input);
    // "wg pubkey" reads its key until the input ends, so it would wait on without this.
    wg.closeWriteChannel();
    if (!wg.waitForFinished(5000) || wg.exitCode() != 0)
        return {};
    return QString::fromLatin1(wg.readAllStandardOutput()).trimmed();
}

} // namespace

DevAgent::DevAgent(QObject *parent)
    : QObject(parent), m_http([this](const DevRequest &r) { return handle(r); }, this)
{
    // Made once per agent. reset() leaves this pair alone, so configurations handed out before and
    // after it name the same server key.
    generateKeyPair(&m_serverPrivateKey, &m_serverPublicKey);
}

DevAgent::~DevAgent() = default;

// 32 random bytes in base64, shaped as WireGuard keys are.
static QString randomKey()
{
    // The bytes may start out undefined because the generator fills all 32 of them.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    // The usual clamping of a Curve25519 private key: the low three bits of the first byte are
    // cleared, and in the last byte the top bit is cleared and the next one set, so 0xFF becomes
    // 0x7F and 0x00 becomes 0x40.
    bytes[0] = char(bytes[0] & 248);
    bytes[31] = char((bytes[31] & 127) | 64);
    return QString::fromLatin1(bytes.toBase64());
}

bool DevAgent::generateKeyPair(QString *privateKey, QString *publicKey)
{
    // Without wg (a Windows test run under Wine, where no tunnel can be
    // raised) the keys have the right form but are not a pair.
    if (QStandardPaths::findExecutable(QStringLiteral("wg")).isEmpty()) {
        *privateKey = randomKey();
        *publicKey = randomKey();
        return true;
    }
    *privateKey = runWg({QStringLiteral("genkey")}, {});
    *publicKey = privateKey->isEmpty() ? QString() : runWg({QStringLiteral("pubkey")}, privateKey->toLatin1());
    // A failed genkey leaves the public key empty too, so this one check covers both steps.
    return !publicKey->isEmpty();
}

bool DevAgent::listen(const QHostAddress &address, quint16 port)
{
    return m_http.listen(address, port);
}

// The endpoint is read when a configuration is asked for, so a new value also reaches clients that
// were made earlier.
void DevAgent::setEndpoint(const QString &host, quint16 port)
{
    m_endpoint = host + u':' + QString::number(port);
}

// Gives lines such as "GET /api/clients/alice_windows" in order of arrival, with the path as it
// was sent, before percent-decoding.
QStringList DevAgent::paths() const
{
    QStringList out;
    for (const DevRequest &r : m_requests)
        out << QString::fromLatin1(r.method + ' ' + r.path);
    return out;
}

// The client gets a single address (/32), and AllowedIPs sends only the tunnel's own network
// through the tunnel, not the computer's other traffic. All four values go into one arg() call, so
// a percent sign in one is not taken for a placeholder.
QString DevAgent::configFor(const Client &client, const QString &serverPublicKey, const QString &endpoint)
{
    return QStringLiteral("[Interface]\nPrivateKey = %1\nAddress = %2/32\n\n[Peer]\nPublicKey = %3\n"
                          "Endpoint = %4\nAllowedIPs = 10.78.0.0/24\nPersistentKeepalive = 25\n")
        .arg(client.privateKey, client.address, serverPublicKey, endpoint);
}

DevResponse DevAgent::handle(const DevRequest &request)
{
    // Recorded before any check, so requests with a wrong token or a faulty answer also show up in
    // paths().
    m_requests.append(request);
    DevResponse response;
    if (request.headers.value("x-api-token") != settings::vpsAgentToken().toUtf8())
        response = error(401, "invalid API token");
    else if (m_switches.htmlAnswers)
        response = {500, "text/html", "<html><body><h1>502 Bad Gateway</h1></body></html>", 0, false, false, {}};
    else
        response = route(request);
    response.delayMs = m_switches.delayMs;
    // Faults are looked up by the raw path alone, so one entry meets every method used on that
    // path. The delay is already set when the fault is applied.
    const auto fault = m_faults.constFind(request.path);
    return fault == m_faults.constEnd() ? response : DevService::applyFault(*fault, std::move(response));
}

DevResponse DevAgent::route(const DevRequest &request)
{
    const QString path = QUrl::fromPercentEncoding(request.path);
    static const QString clients = QStringLiteral("/api/clients/");
    static const QString ikev2 = QStringLiteral("/api/ikev2/clients/");
    static const QString openVpn = QStringLiteral("/api/openvpn/clients/");
    if (request.method == "POST" && path == QLatin1String("/api/clients/generate"))
        return generate(request, false);
    if (request.method == "POST" && path == QLatin1String("/api/ikev2/clients/generate"))
        return generate(request, true);
    // The size check leaves a path without a client name to the 404 at the end.
    if (path.startsWith(clients) && path.size() > clients.size()) {
        const QString name = path.mid(clients.size());
        if (request.method == "GET")
            return getClient(name);
        if (request.method == "DELETE")
            return removeClient(name, false);
    }
    if (path.startsWith(ikev2) && request.method == "DELETE")
        return removeClient(path.mid(ikev2.size()), true);
    if (path.startsWith(openVpn) && request.method == "POST") {
        const std::optional<Json> body = parseJson(request.body);
        // A repeated request replaces the password and still succeeds, unlike generate(), which
        // answers 409. A body that is not JSON is stored as an empty password.
        m_openVpnClients.insert(path.mid(openVpn.size()),
                                body ? jsonread::text(jsonread::member(*body, "password")) : QString());
        return success();
    }
    return error(404, "not found");
}

// The switch is looked at before the body, so it fails even a request without a name. IKEv2 and
// WireGuard clients are kept apart: one name may exist in both, and only a second request of the
// same kind gets 409.
DevResponse DevAgent::generate(const DevRequest &request, bool ikev2)
{
    if (m_switches.errorOnGenerate)
        return error(400, "client already exists");
    const std::optional<Json> body = parseJson(request.body);
    const QString name = body ? jsonread::text(jsonread::member(*body, "name")) : QString();
    if (name.isEmpty())
        return error(400, "name is required");
    if (ikev2) {
        if (m_ikev2Clients.contains(name))
            return error(409, "client already exists");
        m_ikev2Clients.insert(name, jsonread::text(jsonread::member(*body, "password")));
        return success(m_switches.successAsText);
    }
    if (m_clients.contains(name))
        return error(409, "client already exists");
    if (m_nextHost > 254)
        return error(507, "no addresses left");
    Client client;
    client.name = name;
    client.address = QStringLiteral("10.78.0.%1").arg(m_nextHost++);
    if (!generateKeyPair(&client.privateKey, &client.publicKey))
        return error(500, "key generation failed");
    m_clients.insert(name, client);
    // Told after the client is stored, so a listener that asks the agent for it will find it.
    if (onClientAdded)
        onClientAdded(client);
    return success(m_switches.successAsText);
}

// Clears clients, records, switches and faults, but keeps the server key pair, the endpoint, the
// callbacks and the listening socket, so the agent can go on serving at the same address.
void DevAgent::reset()
{
    m_switches = {};
    m_requests.clear();
    m_clients.clear();
    m_ikev2Clients.clear();
    m_openVpnClients.clear();
    m_faults.clear();
    m_nextHost = 2;
}

// Plants a client as if it had been registered earlier, so that a generate request for the name
// gets 409. onClientAdded is not called for it.
void DevAgent::addExistingClient(const QString &name, bool ikev2)
{
    if (ikev2) {
        m_ikev2Clients.insert(name, QString());
        return;
    }
    Client client;
    client.name = name;
    client.address = QStringLiteral("10.78.0.%1").arg(m_nextHost++);
    generateKeyPair(&client.privateKey, &client.publicKey);
    m_clients.insert(name, client);
}

DevResponse DevAgent::getClient(const QString &name)
{
    // The status switch comes before the lookup, so it hits known and unknown names alike.
    if (m_switches.configStatus != 0)
        return error(m_switches.configStatus, "switched by the test");
    const auto found = m_clients.constFind(name);
    if (found == m_clients.constEnd() || name == m_switches.missingClient)
        return error(404, "client not found");
    // An empty configuration is still a 200 answer with name and address, which a caller has to
    // tell apart from a 404.
    QString config = m_switches.emptyConfig ? QString() : configFor(*found, m_serverPublicKey, m_endpoint);
    // The line lands at the end, inside the [Peer] section, and is left out when the configuration
    // is empty, so that emptyConfig stays truly empty.
    if (!config.isEmpty() && !m_switches.extraConfigLine.isEmpty())
        config += m_switches.extraConfigLine + u'\n';
    Json body = Json::object();
    body["config"] = toStd(config);
    body["ip_address"] = toStd(found->address);
    body["name"] = toStd(found->name);
    // The base64 of the configuration text, not a picture of a code.
    body["qr_code"] = toStd(QString::fromLatin1(config.toUtf8().toBase64()));
    return jsonResponse(200, body);
}

DevResponse DevAgent::removeClient(const QString &name, bool ikev2)
{
    if (ikev2) {
        if (!m_ikev2Clients.remove(name))
            return error(404, "client not found");
        return success();
    }
    const auto found = m_clients.constFind(name);
    if (found == m_clients.constEnd())
        return error(404, "client not found");
    // A copy is needed because erase() ends the life of the entry that found points to, while the
    // callback still has to be given the client.
    const Client client = *found;
    m_clients.erase(found);
    if (onClientRemoved)
        onClientRemoved(client);
    return success();
}
