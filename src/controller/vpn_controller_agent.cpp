// Vpncontroller: making sure the user exists as a client on a host's agent.
// No line written here may carry the password.
#include "controller/vpn_controller.h"

#include "core/devlog.h"
#include "core/json_read.h"
#include "core/store.h"
#include "core/store_keys.h"

namespace {

// Agent answers carry the user's configuration and keys: the log gets their
// status and size only.
QString bodyText(const HttpResponse &response)
{
    return response.summary();
}

// "error" present and not null.
bool hasError(const Json &answer)
{
    // An "error" of "" or false still counts as an error; only null or a missing key does not.
    // contains comes before the index because [] on a const Json needs the key to exist.
    return answer.is_object() && answer.contains("error") && !answer["error"].is_null();
}

// Only the boolean true counts: {"success": "true"} and {"success": 1} are both no success, and
// the type check keeps get<bool>() from throwing on them.
bool isSuccess(const Json &answer)
{
    return answer.is_object() && answer.contains("success") && answer["success"].is_boolean()
        && answer["success"].get<bool>();
}

Json nameBody(const QString &clientName)
{
    Json body = Json::object();
    body["name"] = toStd(clientName);
    return body;
}

// The password key is sent in any case, as JSON null when none is stored. ruinvps depends on this,
// since it checks only the name before it calls.
Json namePasswordBody(const QString &clientName, const Json &password)
{
    Json body = nameBody(clientName);
    body["password"] = password.is_null() ? Json() : Json(toStd(jsonread::text(password)));
    return body;
}

// Has no branch for null: registerUserInVPS, its caller, turns back earlier when no password is
// stored.
Json passwordBody(const Json &password)
{
    Json body = Json::object();
    body["password"] = toStd(jsonread::text(password));
    return body;
}

// An answer that is not JSON (an HTML error page) fails the operation.
std::optional<Json> decode(const HttpResponse &response, QString *error)
{
    // *error is written only when nothing is returned, so callers read it only after a failed
    // decode. The HTTP status plays no part: a 500 with a JSON body is decoded like a 200.
    if (!response.received) {
        *error = response.errorDescription();
        return std::nullopt;
    }
    std::optional<Json> json = parseJson(response.body);
    if (!json)
        *error = QStringLiteral("FormatException: the agent's answer is not JSON");
    return json;
}

// One step of ruinvps: deletes the client that blocked the registration and
// registers it again. Answers nothing when the agent did not delete it (the
// caller goes on), otherwise whether the new registration succeeded.
enum class ClientKind { Ikev2, Wireguard };

// The texts and the body are taken by value so that they outlive each suspension. The agent is a
// reference and must live until the end, which holds because the callers await this at once with
// their own m_agent.
QCoro::Task<std::optional<bool>> recreateClient(AgentApi &agent, ClientKind kind, QString baseUrl, QString clientName,
                                                Json body)
{
    const bool ikev2 = kind == ClientKind::Ikev2;
    const QString failurePrefix = QStringLiteral("Exception during registration on ") + baseUrl + QStringLiteral(": ");
    HttpResponse removed;
    if (ikev2)
        removed = co_await agent.deleteIkev2Client(baseUrl, clientName);
    else
        removed = co_await agent.deleteClient(baseUrl, clientName);
    // No reply at all answers false and not nothing, so the caller stops here too.
    if (!removed.received) {
        devlog::write(failurePrefix + removed.errorDescription());
        co_return false;
    }
    devlog::write((ikev2 ? QStringLiteral("Status ikev2 ") : QStringLiteral("Status wireguard "))
                  + QString::number(removed.status));
    devlog::write(QStringLiteral("Status body ") + bodyText(removed));
    // A status such as 404 gives the empty answer, and nothing is registered again.
    if (removed.status != 200)
        co_return std::nullopt;

    HttpResponse retry;
    if (ikev2)
        retry = co_await agent.generateIkev2Client(baseUrl, body);
    else
        retry = co_await agent.generateClient(baseUrl, body);
    QString error;
    const std::optional<Json> answer = decode(retry, &error);
    if (!answer) {
        devlog::write(failurePrefix + error);
        co_return false;
    }
    devlog::write(QStringLiteral("Response is that ") + bodyText(retry));
    // Stricter than the check that led here: an answer of {} has no error, yet it fails this test
    // because it does not say success.
    if (isSuccess(*answer)) {
        devlog::write(QStringLiteral("Registered successfully on ") + baseUrl);
        co_return true;
    }
    devlog::write(QStringLiteral("Registration failed on ") + baseUrl);
    co_return false;
}

} // namespace

// Registers the user for WireGuard and then for OpenVPN. The result tells whether the requests
// were made, not whether the agent accepted them: it is false only when the name or password is
// not stored, and what came back goes to the log.
QCoro::Task<bool> Vpncontroller::registerUserInVPS(QString baseUrl)
{
    // The store must be open before the reads below, or the user's name and password could not be
    // found.
    co_await m_store.waitUntilOpen();
    const Json name = m_store.read(QString(keys::name));
    const Json password = m_store.read(QString(keys::password));
    if (name.is_null() || password.is_null()) {
        devlog::write(QStringLiteral("❌ Name or password is missing"));
        co_return false;
    }
    // A user "anna" becomes "anna_windows" here and in registerUserInikv2, but "anna_desktop" in
    // ruinvps. To the agent these are different clients, so deleting one leaves the other in
    // place.
    const QString clientName = jsonread::text(name) + QStringLiteral("_windows");

    const HttpResponse wireguard = co_await m_agent.generateClient(baseUrl, nameBody(clientName));
    if (wireguard.received)
        devlog::write(QStringLiteral("WireGuard Registration Response: ") + bodyText(wireguard));
    else
        devlog::write(QStringLiteral("Error registering WireGuard: ") + wireguard.errorDescription());

    // Sent even when the WireGuard request got no reply; neither depends on the other.
    const HttpResponse openVpn = co_await m_agent.createOpenVpnClient(baseUrl, clientName, passwordBody(password));
    if (openVpn.received)
        devlog::write(QStringLiteral("OpenVPN Registration Response: ") + bodyText(openVpn));
    else
        devlog::write(QStringLiteral("Error registering OpenVPN: ") + openVpn.errorDescription());
    co_return true;
}

// Registers the user for IKEv2 and WireGuard, then looks at both answers and lets recreateClient
// replace a client whose registration came back with an error. An empty stored name is turned away
// like a missing one, since the client name would otherwise be just the suffix.
QCoro::Task<bool> Vpncontroller::ruinvps(QString baseUrl)
{
    co_await m_store.waitUntilOpen();
    devlog::write(QStringLiteral("Registering user in VPS at ") + baseUrl);
    const Json storedName = m_store.read(QString(keys::name));
    const QString name = storedName.is_null() ? QString() : jsonread::text(storedName);
    if (name.isEmpty()) {
        devlog::write(QStringLiteral("❌ Name is missing"));
        co_return false;
    }
    // May be null, and is not checked: namePasswordBody turns it into a JSON null.
    const Json password = m_store.read(QString(keys::password));
    const QString clientName = name + QStringLiteral("_desktop");
    const QString failurePrefix = QStringLiteral("Exception during registration on ") + baseUrl + QStringLiteral(": ");
    QString error;

    // Both requests are finished before either answer is judged, so the WireGuard one goes out
    // even when IKEv2 got no reply.
    const HttpResponse ikev2Response = co_await m_agent.generateIkev2Client(baseUrl, namePasswordBody(clientName, password));
    const HttpResponse wireguardResponse = co_await m_agent.generateClient(baseUrl, nameBody(clientName));
    const std::optional<Json> ikev2 = decode(ikev2Response, &error);
    // Decoded only when the IKEv2 answer was readable. Otherwise a second failure would overwrite
    // the first one's words in error before they are logged.
    const std::optional<Json> wireguard = ikev2 ? decode(wireguardResponse, &error) : std::nullopt;
    if (!ikev2 || !wireguard) {
        devlog::write(failurePrefix + error);
        co_return false;
    }

    if (hasError(*ikev2)) {
        const std::optional<bool> answer = co_await recreateClient(m_agent, ClientKind::Ikev2, baseUrl, clientName,
                                                                   namePasswordBody(clientName, password));
        // An empty optional means the old client was not deleted; only a real answer ends the
        // method here.
        if (answer)
            co_return *answer;
    }
    if (hasError(*wireguard)) {
        const std::optional<bool> answer = co_await recreateClient(m_agent, ClientKind::Wireguard, baseUrl,
                                                                   clientName, namePasswordBody(clientName, password));
        if (answer)
            co_return *answer;
    }
    co_return true;
}

// Registers the user for IKEv2 and, if the agent answers with an error, deletes the client and
// tries once more, so at most three requests are sent. It is true only when the first or the
// second registration came back as JSON without an error.
QCoro::Task<bool> Vpncontroller::registerUserInikv2(QString baseUrl)
{
    devlog::write(QStringLiteral("🔵 Registering user for IKEv2 in VPS server: ") + baseUrl);
    co_await m_store.waitUntilOpen();
    const Json name = m_store.read(QString(keys::name));
    const Json password = m_store.read(QString(keys::password));
    if (name.is_null() || password.is_null()) {
        devlog::write(QStringLiteral("❌ Name or password is missing"));
        co_return false;
    }
    const QString clientName = jsonread::text(name) + QStringLiteral("_windows");
    const QString failurePrefix =
        QStringLiteral("❌ Exception during IKEv2 registration on ") + baseUrl + QStringLiteral(": ");
    QString error;

    const HttpResponse first = co_await m_agent.generateIkev2Client(baseUrl, namePasswordBody(clientName, password));
    const std::optional<Json> answer = decode(first, &error);
    // Must come before hasError, which needs a decoded answer to look into.
    if (!answer) {
        devlog::write(failurePrefix + error);
        co_return false;
    }
    devlog::write(QStringLiteral("IKEv2 Registration Response: ") + bodyText(first));

    // The error's text is not examined: each error is treated as a client of that name being in
    // the way.
    if (hasError(*answer)) {
        devlog::write(QStringLiteral("⚠️ Client registration returned error. Attempting to delete existing client: ")
                      + clientName);
        const HttpResponse removed = co_await m_agent.deleteIkev2Client(baseUrl, clientName);
        if (!removed.received) {
            devlog::write(failurePrefix + removed.errorDescription());
            co_return false;
        }
        devlog::write(QStringLiteral("IKEv2 Delete Response status: ") + QString::number(removed.status)
                      + QStringLiteral(", body: ") + bodyText(removed));
        // Any status but 200, a 404 included, ends the attempt here, whereas recreateClient leaves
        // that choice to its caller.
        if (removed.status != 200) {
            devlog::write(QStringLiteral("❌ Failed to delete existing client. Status code: ")
                          + QString::number(removed.status));
            co_return false;
        }
        devlog::write(QStringLiteral("🔄 Retrying IKEv2 client registration..."));
        // Sends the same name and password as the first time; only the deletion in between can
        // change the outcome.
        const HttpResponse retry = co_await m_agent.generateIkev2Client(baseUrl, namePasswordBody(clientName, password));
        const std::optional<Json> retryAnswer = decode(retry, &error);
        if (!retryAnswer) {
            devlog::write(failurePrefix + error);
            co_return false;
        }
        devlog::write(QStringLiteral("IKEv2 Retry Registration Response: ") + bodyText(retry));
        // A second error is final, so an agent that keeps refusing cannot cause a loop. hasError
        // has also shown that the key exists, which the index in the log line needs.
        if (hasError(*retryAnswer)) {
            devlog::write(QStringLiteral("❌ Retry failed: ") + jsonread::textForm((*retryAnswer)["error"]));
            co_return false;
        }
    }
    devlog::write(QStringLiteral("IKEv2 registered successfully on ") + baseUrl);
    co_return true;
}
