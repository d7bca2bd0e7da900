#include "controller/auth_controller.h"

#include "core/detached.h"
#include "api/api_message.h"

#include "controller/vpn_controller.h"
#include "core/build_settings.h"
#include "core/device_identity.h"
#include "core/devlog.h"
#include "core/json_read.h"
#include "core/navigation.h"
#include "core/notifications.h"
#include "core/store.h"
#include "core/store_keys.h"

using namespace std::chrono_literals;

namespace {

void showError(const QString &title, const QString &message)
{
    showErrorSnackBar(title, message);
}

void showSuccess(const QString &message)
{
    showCustomSnackBar(MessageKind::success, QStringLiteral("Success"), message);
}

bool isTrue(const Json &value)
{
    return value.is_boolean() && value.get<bool>();
}

QList<QPair<QString, QString>> feedbackFields(const QString &subject, const QString &email, const QString &message)
{
    return {{QStringLiteral("subject"), subject}, {QStringLiteral("email"), email}, {QStringLiteral("message"), message}};
}

const QString kFormatError = QStringLiteral("FormatException: the reply is not JSON");

// The reply as JSON, or the failure's description (no answer, a time-out, a
// body that is not JSON).
Result<Json> decodeReply(const HttpResponse &response)
{
    return response.json(kFormatError);
}

} // namespace

AuthController::AuthController(Store &store, Vpncontroller &vpn, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_vpnController(&vpn),
      m_http(this),
      m_api(store, m_http)
{
}

// --- editable texts and flags -------------------------------------------------

#define BRONTAVIA_TEXT_SETTER(setter, member, signal) \
    void AuthController::setter(const QString &text)  \
    {                                                 \
        if (member == text)                           \
            return;                                   \
        member = text;                                \
        emit signal();                                \
    }
BRONTAVIA_TEXT_SETTER(setEmailText, m_emailText, emailTextChanged)
BRONTAVIA_TEXT_SETTER(setPasswordText, m_passwordText, passwordTextChanged)
BRONTAVIA_TEXT_SETTER(setUsernameText, m_usernameText, usernameTextChanged)
BRONTAVIA_TEXT_SETTER(setSubjectText, m_subjectText, subjectTextChanged)
BRONTAVIA_TEXT_SETTER(setMessageText, m_messageText, messageTextChanged)
#undef BRONTAVIA_TEXT_SETTER

void AuthController::setIsLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void AuthController::toggleObscure()
{
    m_obscurePassword = !m_obscurePassword;
    emit obscurePasswordChanged();
}

// --- device identity ------------------------------------------------------------

Result<QString> AuthController::getDeviceId()
{
    return device::machineId();
}

QString AuthController::getDeviceName()
{
    const Result<QString> name = device::computerName();
    if (!name) {
        devlog::warn(lcAccount(), QStringLiteral("Error getting device name: ") + name.error());
        return QStringLiteral("Unknown Device");
    }
    return *name;
}

QCoro::Task<QString> AuthController::getIpAddress()
{
    HttpRequest request;
    request.url = settings::publicIpUrl();
    request.timeout = 5s;
    request.timeoutText = QStringLiteral("IP lookup timed out");
    const HttpResponse response = co_await m_http.send(std::move(request));
    if (!response.received || response.status == 200) {
        const Result<Json> body = response.json(kFormatError);
        if (!body) {
            devlog::warn(lcAccount(), QStringLiteral("Error getting IP from API: ") + body.error());
        } else if (body->is_object()) {
            const QString address = jsonread::textForm(jsonread::member(*body, "query"));
            if (!address.isEmpty()) {
                devlog::write(lcAccount(), QStringLiteral("IP Address from API: ") + address);
                co_return address;
            }
        }
    }
    devlog::write(lcAccount(), QStringLiteral("Using fallback static IP"));
    co_return QStringLiteral("0.0.0.0");
}

QCoro::Task<Result<Json>> AuthController::deviceFields()
{
    const Result<QString> id = getDeviceId();
    if (!id)
        co_return failure(id.error());
    const QString name = getDeviceName();
    const QString type = getDeviceType();
    const QString address = co_await getIpAddress();
    Json fields = Json::object();
    fields["device_id"] = toStd(*id);
    fields["device_name"] = toStd(name);
    fields["platform"] = "windows";
    fields["device_type"] = toStd(type);
    fields["ip_address"] = toStd(address);
    co_return fields;
}

// --- login and logout -------------------------------------------------------------

QCoro::Task<void> AuthController::loginUser()
{
    setIsLoading(true);
    if (m_emailText.isEmpty() || m_passwordText.isEmpty()) {
        showError(QStringLiteral("Error"), QStringLiteral("Email and password are required"));
        setIsLoading(false);
        co_return;
    }
    // A failure's description is both the title and the message.
    auto fail = [this](const QString &description) {
        setIsLoading(false);
        showError(description, description);
    };

    const Result<Json> device = co_await deviceFields();
    if (!device) {
        fail(QStringLiteral("Exception: the machine identifier cannot be read: ") + device.error());
        co_return;
    }
    const QString password = m_passwordText;
    devlog::addSecret(password);
    Json body = Json::object();
    body["email"] = toStd(m_emailText);
    body["password"] = toStd(password);
    body.update(*device);

    const HttpResponse response = co_await m_api.login(body);
    const Result<Json> reply = decodeReply(response);
    if (!reply) {
        fail(reply.error());
        co_return;
    }
    if (!isTrue(jsonread::member(*reply, "status"))) {
        const Json &message = jsonread::member(*reply, "message");
        if (!message.is_string()) {
            fail(QStringLiteral("TypeError: the reply's message is not a text"));
            co_return;
        }
        setIsLoading(false);
        showError(QStringLiteral("Error"), fromStd(message.get<std::string>()));
        co_return;
    }

    const Json &user = jsonread::member(*reply, "user");
    if (!user.is_null() && !user.is_object()) {
        fail(QStringLiteral("TypeError: the reply's user is not an object"));
        co_return;
    }
    co_await keepSession(*reply, password);

    setEmailText(QString());
    setPasswordText(QString());
    m_vpnController->setTabIndex(0);
    setIsLoading(false);
    showSuccess(QStringLiteral("Logged in successfully"));
    navigator().replaceAll(QStringLiteral("Bottomnav"));
    m_vpnController->startStatusMonitoring();
    detached(this, &AuthController::postLoginFetch);
}

QCoro::Task<void> AuthController::keepSession(Json reply, QString password)
{
    const Json &user = jsonread::member(reply, "user");
    const Json &token = jsonread::member(reply, "access_token");
    if (token.is_string())
        devlog::addSecret(fromStd(token.get<std::string>()));
    // Every value is made before its write: GCC 12 mishandles temporaries
    // inside co_await expressions.
    const Json &storedRole = jsonread::member(user, "role");
    const Json name = toStd(jsonread::text(jsonread::member(user, "slug")));
    const Json email = toStd(jsonread::text(jsonread::member(user, "email")));
    const Json role = storedRole.is_null() ? Json() : Json(toStd(jsonread::textForm(storedRole)));
    const Json storedPassword = toStd(password);
    const Json social = "false";
    const Json logged = true;
    co_await m_store.write(QString(keys::token), token);
    co_await m_store.write(QString(keys::name), name);
    co_await m_store.write(QString(keys::email), email);
    co_await m_store.write(QString(keys::role), role);
    co_await m_store.write(QString(keys::password), storedPassword);
    co_await m_store.write(QString(keys::social), social);
    co_await m_store.write(QString(keys::logged), logged);
}

QCoro::Task<void> AuthController::postLoginFetch()
{
    co_await m_vpnController->getServers();
    const Result<> userData = co_await m_vpnController->getUserData();
    if (!userData) {
        devlog::warn(lcAccount(), QStringLiteral("Error during post-login background data fetch: ") + userData.error());
        co_return;
    }
    co_await m_vpnController->getOptions();
}

QCoro::Task<void> AuthController::cleanStore()
{
    co_await m_store.open();
    const bool consent = jsonread::flag(m_store.read(QString(keys::userConsent)));
    co_await m_store.erase();
    if (consent)
        co_await m_store.write(QString(keys::userConsent), true);
}

QCoro::Task<void> AuthController::logout()
{
    switch (m_vpnController->protocol()) {
    case Protocol::openVPN:
        co_await m_vpnController->disconnectOpenvpn();
        break;
    case Protocol::wireguard:
        co_await m_vpnController->disconnectWireguard();
        break;
    case Protocol::ikev2:
        co_await m_vpnController->disconnectIkeav2();
        break;
    }
    m_vpnController->resetStateOnLogout();
    co_await cleanStore();
    // No account sign-in client exists on this platform, so there is
    // nothing to sign out of.
    navigator().replaceAll(QStringLiteral("Login"));
}

// --- registration and recovery -------------------------------------------------------

QCoro::Task<void> AuthController::registerUser()
{
    setIsLoading(true);
    auto fail = [this](const QString &description) {
        setIsLoading(false);
        showError(QStringLiteral("Error"), description);
    };
    const Result<Json> device = co_await deviceFields();
    if (!device) {
        fail(QStringLiteral("Exception: the machine identifier cannot be read: ") + device.error());
        co_return;
    }
    Json body = Json::object();
    body["name"] = toStd(m_usernameText);
    body["email"] = toStd(m_emailText);
    body["password"] = toStd(m_passwordText);
    body["password_confirmation"] = toStd(m_passwordText);
    body.update(*device);

    const HttpResponse response = co_await m_api.signup(body);
    const Result<Json> reply = decodeReply(response);
    if (!reply) {
        fail(reply.error());
        co_return;
    }
    if (isTrue(jsonread::member(*reply, "status"))) {
        navigator().back();
        navigator().back();
        const Json &message = jsonread::member(*reply, "message");
        if (!message.is_string()) {
            fail(QStringLiteral("TypeError: the reply's message is not a text"));
            co_return;
        }
        showSuccess(fromStd(message.get<std::string>()));
    } else {
        showError(QStringLiteral("Error"), QStringLiteral("The email is already taken"));
    }
    setIsLoading(false);
}

QCoro::Task<void> AuthController::forgotPassword()
{
    setIsLoading(true);
    Json body = Json::object();
    body["email"] = toStd(m_emailText);
    const HttpResponse response = co_await m_api.forgotPassword(body);
    const Result<Json> reply = decodeReply(response);
    if (!reply) {
        setIsLoading(false);
        showError(QStringLiteral("Error"), reply.error());
        co_return;
    }
    if (isTrue(jsonread::member(*reply, "status"))) {
        setIsLoading(false);
        navigator().back();
        navigator().back();
        showSuccess(QStringLiteral("Password reset link sent successfully"));
        setEmailText(QString());
    } else {
        setIsLoading(false);
        showError(QStringLiteral("Error"), QStringLiteral("Failed to send password reset link"));
    }
}

// --- account deletion -----------------------------------------------------------------

QString AuthController::parseApiMessage(const Json &message)
{
    return apiMessageText(message);
}

QCoro::Task<void> AuthController::deleteUser(QString confirmation)
{
    setIsLoading(true);
    const HttpResponse response = co_await m_api.deleteUser(confirmation);
    if (response.received)
        devlog::write(lcAccount(), QStringLiteral("Delete User Response: ") + response.summary());
    const Result<Json> reply = decodeReply(response);
    if (!reply) {
        setIsLoading(false);
        devlog::warn(lcAccount(), QStringLiteral("Error in deleteUser: ") + reply.error());
        showError(QStringLiteral("Error"), QStringLiteral("Failed to delete user"));
        co_return;
    }
    if (isTrue(jsonread::member(*reply, "status"))) {
        setIsLoading(false);
        showSuccess(QStringLiteral("User deleted successfully"));
        co_await logout();
        co_return;
    }
    setIsLoading(false);
    showError(QStringLiteral("Error"), parseApiMessage(jsonread::member(*reply, "message")));
}

// --- feedback ----------------------------------------------------------------------------

QCoro::Task<void> AuthController::sendFeedback()
{
    setIsLoading(true);
    if (m_subjectText.isEmpty() || m_emailText.isEmpty() || m_messageText.isEmpty()) {
        setIsLoading(false);
        showError(QStringLiteral("Error"), QStringLiteral("All fields are required"));
        co_return;
    }
    const HttpResponse response =
        co_await m_api.feedbackStore(feedbackFields(m_subjectText, m_emailText, m_messageText));
    const Result<Json> reply = decodeReply(response);
    if (!reply) {
        devlog::warn(lcAccount(), QStringLiteral("Error in feedbackStore: ") + reply.error());
        setIsLoading(false);
        showError(QStringLiteral("Error"), QStringLiteral("Failed to send feedback"));
        co_return;
    }
    // An error status or "status": false is a refusal, not a success: the
    // text stays for another try.
    const bool refused = !response.succeeded() || jsonread::saysStatusFalse(*reply);
    if (reply->is_null() || refused) {
        if (refused)
            devlog::warn(lcAccount(), QStringLiteral("Error in feedbackStore: refused, ") + response.summary());
        setIsLoading(false);
        showError(QStringLiteral("Error"), QStringLiteral("Failed to send feedback"));
        co_return;
    }
    setSubjectText(QString());
    setEmailText(QString());
    setMessageText(QString());
    setIsLoading(false);
    showSuccess(QStringLiteral("Feedback submitted successfully"));
}
