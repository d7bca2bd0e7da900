// No line written here may carry the password.
#include "connection/agent_provisioning.h"

#include "api/agent_api.h"
#include "api/agent_clients.h"
#include "core/connect_trace.h"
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
    // An answer that is not an object, such as a list or a bare string, has no error by this test.
    return answer.is_object() && answer.contains("error") && !answer["error"].is_null();
}

// Only the boolean true counts: the text "true" or the number 1 does not. The type is tested first
// because get<bool>() throws on another type.
bool isSuccess(const Json &answer)
{
    return answer.is_object() && answer.contains("success") && answer["success"].is_boolean()
        && answer["success"].get<bool>();
}

// The whole body of a first WireGuard registration, and the base that namePasswordBody() adds to.
Json nameBody(const QString &clientName)
{
    Json body = Json::object();
    body["name"] = toStd(clientName);
    return body;
}

// A missing password goes out as JSON null, so the agent can tell it from an empty text. ruinvps
// needs this, because it checks only the name.
Json namePasswordBody(const QString &clientName, const Json &password)
{
    Json body = nameBody(clientName);
    body["password"] = password.is_null() ? Json() : Json(toStd(jsonread::text(password)));
    return body;
}

// Has no case for null: its caller takes the password from platformUser(), which has already
// turned a null one away.
Json passwordBody(const Json &password)
{
    Json body = Json::object();
    body["password"] = toStd(jsonread::text(password));
    return body;
}

// An answer that is not JSON (an HTML error page) fails the operation.
Result<Json> decode(const HttpResponse &response)
{
    return response.json(QStringLiteral("FormatException: the agent's answer is not JSON"));
}

// Chooses which pair of agent calls, delete and generate, recreateClient() uses.
enum class ClientKind { Ikev2, Wireguard };

// How one step of ruinvps ended.
enum class Recreated {
    notDeleted, // the agent kept the client that blocked the registration: go on
    registered, // deleted and registered again
    failed,     // no answer, or the new registration was refused
};

// One step of ruinvps: deletes the client that blocked the registration and
// registers it again.
QCoro::Task<Recreated> recreateClient(AgentApi &agent, ClientKind kind, QString baseUrl, QString clientName, Json body)
{
    // The address, the name and the body are taken by value, so they live in the coroutine's own
    // frame while it waits for the agent.
    const bool ikev2 = kind == ClientKind::Ikev2;
    const QString failurePrefix = QStringLiteral("Exception during registration on ") + baseUrl + QStringLiteral(": ");
    HttpResponse removed;
    if (ikev2)
        removed = co_await agent.deleteIkev2Client(baseUrl, clientName);
    else
        removed = co_await agent.deleteClient(baseUrl, clientName);
    // No answer at all ends the step as failed, while an answer with another status than 200 is
    // notDeleted. A 404 therefore lets ruinvps go on, and a broken connection does not.
    if (!removed.received) {
        devlog::warn(lcAgent(), failurePrefix + removed.errorDescription());
        co_return Recreated::failed;
    }
    devlog::write(lcAgent(), (ikev2 ? QStringLiteral("Status ikev2 ") : QStringLiteral("Status wireguard "))
                  + QString::number(removed.status));
    devlog::write(lcAgent(), QStringLiteral("Status body ") + bodyText(removed));
    if (removed.status != 200)
        co_return Recreated::notDeleted;

    HttpResponse retry;
    if (ikev2)
        retry = co_await agent.generateIkev2Client(baseUrl, body);
    else
        retry = co_await agent.generateClient(baseUrl, body);
    const Result<Json> answer = decode(retry);
    if (!answer) {
        devlog::warn(lcAgent(), failurePrefix + answer.error());
        co_return Recreated::failed;
    }
    devlog::write(lcAgent(), QStringLiteral("Response is that ") + bodyText(retry));
    // The second registration must say "success": true. This is stricter than the first attempt in
    // ruinvps, which passes as long as it carries no error.
    if (isSuccess(*answer)) {
        devlog::write(lcAgent(), QStringLiteral("Registered successfully on ") + baseUrl);
        co_return Recreated::registered;
    }
    devlog::write(lcAgent(), QStringLiteral("Registration failed on ") + baseUrl);
    co_return Recreated::failed;
}

// Asks the agent for an IKEv2 client and logs its answer after `label`; a
// failure (no answer, not JSON) is logged after `failurePrefix`.
QCoro::Task<Result<Json>> generateIkev2(AgentApi &agent, QString baseUrl, Json body, QString label,
                                        QString failurePrefix)
{
    // Only an undecodable answer is a failure here. One that decodes but holds an "error" member
    // is returned as a result, so callers must still ask hasError().
    const HttpResponse response = co_await agent.generateIkev2Client(baseUrl, body);
    Result<Json> answer = decode(response);
    if (!answer) {
        devlog::warn(lcAgent(), failurePrefix + answer.error());
        co_return answer;
    }
    devlog::write(lcAgent(), label + bodyText(response));
    co_return answer;
}

} // namespace

// Waits for the store to open before reading, so that a sign-in not yet loaded is not taken for a
// missing one. Only null counts as missing: an empty text passes. The password stays Json and is
// turned into text when a request body is made.
QCoro::Task<std::optional<AgentProvisioning::PlatformUser>> AgentProvisioning::platformUser()
{
    co_await m_store.waitUntilOpen();
    const Json name = m_store.read(QString(keys::name));
    const Json password = m_store.read(QString(keys::password));
    if (name.is_null() || password.is_null()) {
        devlog::warn(lcAgent(), QStringLiteral("❌ Name or password is missing"));
        co_return std::nullopt;
    }
    co_return PlatformUser{agentclient::platformClient(jsonread::text(name)), password};
}

// Registers the user for WireGuard and then for OpenVPN. False means only that the name or
// password is missing; true means both requests were made, whatever the agent said. What became of
// each is found in the log, not in the result.
QCoro::Task<bool> AgentProvisioning::registerUserInVPS(QString baseUrl)
{
    const std::optional<PlatformUser> user = co_await platformUser();
    if (!user)
        co_return false;
    // These refer into user, a local that stays in the coroutine's frame until the end, so they
    // hold across each co_await.
    const QString &clientName = user->clientName;
    const Json &password = user->password;

    connecttrace::mark("user read");
    const HttpResponse wireguard = co_await m_agent.generateClient(baseUrl, nameBody(clientName));
    connecttrace::mark("WireGuard client registered (agent)");
    if (wireguard.received)
        devlog::write(lcAgent(), QStringLiteral("WireGuard Registration Response: ") + bodyText(wireguard));
    else
        devlog::warn(lcAgent(), QStringLiteral("Error registering WireGuard: ") + wireguard.errorDescription());

    // Sent even when the WireGuard request failed: neither protocol depends on the other. The
    // client's name travels as an argument of its own, so the body holds the password alone.
    const HttpResponse openVpn = co_await m_agent.createOpenVpnClient(baseUrl, clientName, passwordBody(password));
    connecttrace::mark("OpenVPN client registered (agent)");
    if (openVpn.received)
        devlog::write(lcAgent(), QStringLiteral("OpenVPN Registration Response: ") + bodyText(openVpn));
    else
        devlog::warn(lcAgent(), QStringLiteral("Error registering OpenVPN: ") + openVpn.errorDescription());
    co_return true;
}

// Registers the user for IKEv2 and WireGuard under the name recoveryClient() gives, where the
// other two registrations use platformClient(). A client that blocks a registration is deleted and
// made again through recreateClient(). Only the name is required; without it nothing is sent.
QCoro::Task<bool> AgentProvisioning::ruinvps(QString baseUrl)
{
    co_await m_store.waitUntilOpen();
    devlog::write(lcAgent(), QStringLiteral("Registering user in VPS at ") + baseUrl);
    const Json storedName = m_store.read(QString(keys::name));
    const QString name = storedName.is_null() ? QString() : jsonread::text(storedName);
    if (name.isEmpty()) {
        devlog::warn(lcAgent(), QStringLiteral("❌ Name is missing"));
        co_return false;
    }
    const Json password = m_store.read(QString(keys::password));
    const QString clientName = agentclient::recoveryClient(name);
    const QString failurePrefix = QStringLiteral("Exception during registration on ") + baseUrl + QStringLiteral(": ");

    // Both requests are made before either answer is judged, so an unreadable IKEv2 answer returns
    // false when the WireGuard request has already gone out.
    const HttpResponse ikev2Response = co_await m_agent.generateIkev2Client(baseUrl, namePasswordBody(clientName, password));
    const HttpResponse wireguardResponse = co_await m_agent.generateClient(baseUrl, nameBody(clientName));
    const Result<Json> ikev2 = decode(ikev2Response);
    if (!ikev2) {
        devlog::warn(lcAgent(), failurePrefix + ikev2.error());
        co_return false;
    }
    const Result<Json> wireguard = decode(wireguardResponse);
    if (!wireguard) {
        devlog::warn(lcAgent(), failurePrefix + wireguard.error());
        co_return false;
    }

    if (hasError(*ikev2)) {
        const Recreated recreated = co_await recreateClient(m_agent, ClientKind::Ikev2, baseUrl, clientName,
                                                            namePasswordBody(clientName, password));
        // Two of the three outcomes settle the result: registered returns true and failed returns
        // false. With notDeleted the IKEv2 client stays as it was and the WireGuard answer is
        // looked at next.
        if (recreated != Recreated::notDeleted)
            co_return recreated == Recreated::registered;
    }
    if (hasError(*wireguard)) {
        const Recreated recreated = co_await recreateClient(m_agent, ClientKind::Wireguard, baseUrl, clientName,
                                                            namePasswordBody(clientName, password));
        if (recreated != Recreated::notDeleted)
            co_return recreated == Recreated::registered;
    }
    // Reached when each answer was free of errors or its blocking client was kept by the agent.
    // For example, an IKEv2 error, a deletion answered with 404 and a clean WireGuard answer end
    // here with true.
    co_return true;
}

// Registers the user for IKEv2 alone: one attempt, and if the agent reports an error, one deletion
// and one more attempt. There is no further retry, so at most three requests are made. Unlike
// registerUserInVPS, the result tells whether the registration went through.
QCoro::Task<bool> AgentProvisioning::registerUserInikv2(QString baseUrl)
{
    devlog::write(lcAgent(), QStringLiteral("🔵 Registering user for IKEv2 in VPS server: ") + baseUrl);
    const std::optional<PlatformUser> user = co_await platformUser();
    if (!user)
        co_return false;
    const QString &clientName = user->clientName;
    const Json &password = user->password;
    const QString failurePrefix =
        QStringLiteral("❌ Exception during IKEv2 registration on ") + baseUrl + QStringLiteral(": ");

    const Result<Json> answer = co_await generateIkev2(m_agent, baseUrl, namePasswordBody(clientName, password),
                                                       QStringLiteral("IKEv2 Registration Response: "), failurePrefix);
    if (!answer)
        co_return false;

    // Any non-null error is taken to mean that an older client of this name is in the way; its
    // text is not examined.
    if (hasError(*answer)) {
        devlog::warn(lcAgent(), QStringLiteral("⚠️ Client registration returned error. Attempting to delete existing client: ")
                      + clientName);
        const HttpResponse removed = co_await m_agent.deleteIkev2Client(baseUrl, clientName);
        if (!removed.received) {
            devlog::warn(lcAgent(), failurePrefix + removed.errorDescription());
            co_return false;
        }
        devlog::write(lcAgent(), QStringLiteral("IKEv2 Delete Response status: ") + QString::number(removed.status)
                      + QStringLiteral(", body: ") + bodyText(removed));
        // A refused deletion ends in false here, whereas ruinvps carries on after one.
        if (removed.status != 200) {
            devlog::warn(lcAgent(), QStringLiteral("❌ Failed to delete existing client. Status code: ")
                          + QString::number(removed.status));
            co_return false;
        }
        devlog::write(lcAgent(), QStringLiteral("🔄 Retrying IKEv2 client registration..."));
        const Result<Json> retryAnswer =
            co_await generateIkev2(m_agent, baseUrl, namePasswordBody(clientName, password),
                                   QStringLiteral("IKEv2 Retry Registration Response: "), failurePrefix);
        if (!retryAnswer)
            co_return false;
        // The retry is judged by the absence of an error, not by a "success" member: an answer of
        // {"id": 7} passes here but would fail in recreateClient().
        if (hasError(*retryAnswer)) {
            devlog::warn(lcAgent(), QStringLiteral("❌ Retry failed: ") + jsonread::textForm((*retryAnswer)["error"]));
            co_return false;
        }
    }
    // Both ways lead here: a first answer without an error, and a retry without one after the
    // deletion.
    devlog::write(lcAgent(), QStringLiteral("IKEv2 registered successfully on ") + baseUrl);
    co_return true;
}
