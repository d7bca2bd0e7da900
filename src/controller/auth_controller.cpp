#include "controller/auth_controller.h"

#include "api/api_message.h"

#include "controller/vpn_controller.h"
#include "core/build_settings.h"
#include "core/controller_registry.h"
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
    showCustomSnackBar(QStringLiteral("check_circle"), QStringLiteral("Success"), message,
                       Notifications::successColor());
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

// The reply as JSON, or nothing with the failure's description (no answer,
// a time-out, a body that is not JSON).
std::optional<Json> decodeReply(const HttpResponse &response, QString *failure)
{
    if (!response.received) {
        *failure = response.errorDescription();
        return std::nullopt;
    }
    std::optional<Json> reply = parseJson(response.body);
    if (!reply)
        *failure = kFormatError;
    return reply;
}

} // namespace

AuthController::AuthController(Store &store, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_vpnController(ControllerRegistry::instance().put(std::make_unique<Vpncontroller>(store))),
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

std::optional<QString> AuthController::getDeviceId(QString *error)
{
    return device::machineId(error);
}

QString AuthController::getDeviceName()
{
    QString error;
    const std::optional<QString> name = device::computerName(&error);
    if (!name) {
        devlog::write(QStringLiteral("Error getting device name: ") + error);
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
    if (!response.received) {
        devlog::write(QStringLiteral("Error getting IP from API: ") + response.errorDescription());
    } else if (response.status == 200) {
        const std::optional<Json> body = parseJson(response.body);
        if (!body) {
            devlog::write(QStringLiteral("Error getting IP from API: ") + kFormatError);
        } else if (body->is_object()) {
            const QString address = jsonread::textForm(jsonread::member(*body, "query"));
            if (!address.isEmpty()) {
                devlog::write(QStringLiteral("IP Address from API: ") + address);
                co_return address;
            }
        }
    }
    devlog::write(QStringLiteral("Using fallback static IP"));
    co_return QStringLiteral("0.0.0.0");
}

QCoro::Task<std::optional<Json>> AuthController::deviceFields(QString *error)
{
    const std::optional<QString> id = getDeviceId(error);
    if (!id)
        co_return std::nullopt;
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

    QString error;
    const std::optional<Json> device = co_await deviceFields(&error);
    if (!device) {
        fail(QStringLiteral("Exception: the machine identifier cannot be read: ") + error);
        co_return;
    }
    const QString password = m_passwordText;
    devlog::addSecret(password);
    Json body = Json::object();
    body["email"] = toStd(m_emailText);
    body["password"] = toStd(password);
    body.update(*device);

    const HttpResponse response = co_await m_api.login(body);
    const std::optional<Json> reply = decodeReply(response, &error);
    if (!reply) {
        fail(error);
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
    const Json &token = jsonread::member(*reply, "access_token");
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

    setEmailText(QString());
    setPasswordText(QString());
    m_vpnController->setTabIndex(0);
    setIsLoading(false);
    showSuccess(QStringLiteral("Logged in successfully"));
    navigator().replaceAll(QStringLiteral("Bottomnav"));
    m_vpnController->startStatusMonitoring();
    postLoginFetch();
}

QCoro::Task<void> AuthController::postLoginFetch()
{
    co_await m_vpnController->getServers();
    const std::optional<QString> failure = co_await m_vpnController->getUserData();
    if (failure) {
        devlog::write(QStringLiteral("Error during post-login background data fetch: ") + *failure);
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
    QString error;
    const std::optional<Json> device = co_await deviceFields(&error);
    if (!device) {
        fail(QStringLiteral("Exception: the machine identifier cannot be read: ") + error);
        co_return;
    }
    Json body = Json::object();
    body["name"] = toStd(m_usernameText);
    body["email"] = toStd(m_emailText);
    body["password"] = toStd(m_passwordText);
    body["password_confirmation"] = toStd(m_passwordText);
    body.update(*device);

    const HttpResponse response = co_await m_api.signup(body);
    const std::optional<Json> reply = decodeReply(response, &error);
    if (!reply) {
        fail(error);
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
    QString error;
    const std::optional<Json> reply = decodeReply(response, &error);
    if (!reply) {
        setIsLoading(false);
        showError(QStringLiteral("Error"), error);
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
        devlog::write(QStringLiteral("Delete User Response: ") + response.summary());
    QString error;
    const std::optional<Json> reply = decodeReply(response, &error);
    if (!reply) {
        setIsLoading(false);
        devlog::write(QStringLiteral("Error in deleteUser: ") + error);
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
    QString error;
    const std::optional<Json> reply = decodeReply(response, &error);
    if (!reply) {
        devlog::write(QStringLiteral("Error in feedbackStore: ") + error);
        setIsLoading(false);
        showError(QStringLiteral("Error"), QStringLiteral("Failed to send feedback"));
        co_return;
    }
    // An error status or "status": false is a refusal, not a success: the
    // text stays for another try.
    const Json &status = jsonread::member(*reply, "status");
    const bool refused = response.status < 200 || response.status > 299 || (!status.is_null() && !jsonread::flag(status));
    if (reply->is_null() || refused) {
        if (refused)
            devlog::write(QStringLiteral("Error in feedbackStore: refused, ") + response.summary());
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
