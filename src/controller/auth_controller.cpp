/*
 * Runs the account requests as coroutines over one set of form texts and one busy flag. A request
 * raises the flag through a Loading guard, sends its body with m_api, has decodeReply turn the
 * answer into JSON and then goes by the status member inside it. Login writes the session to the
 * store before it navigates and starts the background fetch. Logout takes that down in a fixed
 * order: the tunnel, the connection controller's state, the store, then the screen. Account
 * deletion ends in the same logout.
 */
#include "controller/auth_controller.h"

#include "api/api_message.h"
#include "controller/vpn_controller.h"
#include "core/detached.h"
#include "core/devlog.h"
#include "core/email_address.h"
#include "core/json_read.h"
#include "core/navigation.h"
#include "core/observable.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "core/user_messages.h"

#include <QPointer>

using usermessage::show;

namespace {

// Only the JSON boolean true counts: the text "true", the number 1 and null all give false. The
// type is checked first because get<bool>() throws on a value of another type.
bool isTrue(const Json &value)
{
    return value.is_boolean() && value.get<bool>();
}

QList<QPair<QString, QString>> feedbackFields(const QString &subject, const QString &email, const QString &message)
{
    return {{QStringLiteral("subject"), subject}, {QStringLiteral("email"), email}, {QStringLiteral("message"), message}};
}

// The reply as JSON, or the failure's description (no answer, a time-out, a
// body that is not JSON).
Result<Json> decodeReply(const HttpResponse &response)
{
    return response.json(QStringLiteral("FormatException: the reply is not JSON"));
}

// Used by login and sign-up where the reply's message is needed as a text but has another type. It
// goes to failedRequest as the description.
const QString kMessageNotText = QStringLiteral("TypeError: the reply's message is not a text");

// A request that got no answer the user can act on: a sentence of what to
// do on the screen, the failure's own description in the log.
void failedRequest(const QString &what, const QString &description)
{
    // The two texts are joined as they are, so what has to end with its own separator, as "Login
    // failed: " does.
    devlog::warn(lcAccount(), what + description);
    show(usermessage::requestFailed(description));
}

// Login and sign-up come here when the device fields cannot be had, before any request is sent.
// The reason goes to the log alone; the sentence on the screen takes no part of it.
void machineUnreadable(const QString &what, const QString &reason)
{
    devlog::warn(lcAccount(), what + QStringLiteral("the machine identifier cannot be read: ") + reason);
    show(usermessage::machineUnreadable());
}

} // namespace

// m_api and m_device are both built on m_http, so m_http has to stay declared before them in the
// class: members are initialised in the order of declaration, not of this list. The store and the
// connection controller are held by reference and pointer, not owned.
AuthController::AuthController(Store &store, Vpncontroller &vpn, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_vpnController(&vpn),
      m_http(this),
      m_api(store, m_http),
      m_device(m_http)
{
}

// --- editable texts and flags -------------------------------------------------

void AuthController::setEmailText(const QString &text)
{
    // This one text serves login, sign-up, password reset and feedback. The requests that succeed
    // clear it through this setter rather than the field, so that a form bound to the property is
    // told as well.
    assignAndNotify(m_emailText, text, this, &AuthController::emailTextChanged);
}

void AuthController::setPasswordText(const QString &text)
{
    assignAndNotify(m_passwordText, text, this, &AuthController::passwordTextChanged);
}

void AuthController::setUsernameText(const QString &text)
{
    assignAndNotify(m_usernameText, text, this, &AuthController::usernameTextChanged);
}

void AuthController::setSubjectText(const QString &text)
{
    assignAndNotify(m_subjectText, text, this, &AuthController::subjectTextChanged);
}

void AuthController::setMessageText(const QString &text)
{
    assignAndNotify(m_messageText, text, this, &AuthController::messageTextChanged);
}

// Reached only through Loading; the property has no WRITE, so a screen can read the flag but not
// set it.
void AuthController::setIsLoading(bool loading)
{
    assignAndNotify(m_isLoading, loading, this, &AuthController::isLoadingChanged);
}

AuthController::Loading::Loading(AuthController &owner) : m_owner(&owner)
{
    owner.setIsLoading(true);
}

// May be called more than once: the first call takes the owner out, so the destructor's later call
// finds null and does nothing. The pointer is cleared before the flag drops, so a listener of
// isLoadingChanged that led back here would find the work done.
void AuthController::Loading::done()
{
    if (m_owner)
        std::exchange(m_owner, nullptr)->setIsLoading(false);
}

// --- login and logout -------------------------------------------------------------

QCoro::Task<void> AuthController::loginUser()
{
    // The guard lives in the coroutine's frame, so it survives each co_await and every co_return
    // below drops the flag, even one without a done() of its own.
    Loading loading(*this);
    if (m_emailText.isEmpty() || m_passwordText.isEmpty()) {
        show(usermessage::emailAndPasswordRequired());
        co_return;
    }
    // Drops the flag before the notification appears. Capturing by reference holds across the
    // waits because loading and this lambda live in the same coroutine frame.
    auto fail = [&loading](const QString &description) {
        loading.done();
        failedRequest(QStringLiteral("Login failed: "), description);
    };

    // The machine's fields are part of the login body, so without them nothing is sent.
    const Result<Json> device = co_await m_device.fields();
    if (!device) {
        loading.done();
        machineUnreadable(QStringLiteral("Login failed: "), device.error());
        co_return;
    }
    // One copy is both sent and, after success, stored. Reading the field again after the wait
    // could store a text typed in the meantime, which the service never accepted.
    const QString password = m_passwordText;
    devlog::addSecret(password);
    Json body = Json::object();
    body["email"] = toStd(m_emailText);
    body["password"] = toStd(password);
    // Merges the machine's fields into the same object; a key present in both would take the
    // machine's value.
    body.update(*device);

    const HttpResponse response = co_await m_api.login(body);
    const Result<Json> reply = decodeReply(response);
    if (!reply) {
        fail(reply.error());
        co_return;
    }
    // A refusal is recognised by the body's status member, not by the HTTP code. Its message is
    // shown in the service's own words if it is a text; otherwise the reply counts as a failed
    // request.
    if (!isTrue(jsonread::member(*reply, "status"))) {
        const Json &message = jsonread::member(*reply, "message");
        if (!message.is_string()) {
            fail(kMessageNotText);
            co_return;
        }
        loading.done();
        show(usermessage::error(fromStd(message.get<std::string>())));
        co_return;
    }

    const Json &user = jsonread::member(*reply, "user");
    // A null user passes, while a text, number or array is turned away here, before anything of
    // the session is written.
    if (!user.is_null() && !user.is_object()) {
        fail(QStringLiteral("TypeError: the reply's user is not an object"));
        co_return;
    }
    // Waited for, so the session's writes come before the navigation, the status monitoring and
    // the background fetch below.
    co_await keepSession(*reply, password);

    setEmailText(QString());
    setPasswordText(QString());
    // Chosen before the navigation, so the new screen starts on the first tab and not on the one
    // left by an earlier session.
    m_vpnController->setTabIndex(0);
    loading.done();
    show(usermessage::loggedIn());
    navigator().replaceAll(QStringLiteral("Bottomnav"));
    m_vpnController->connection().startStatusMonitoring();
    // Not awaited: login ends here while the fetch goes on by itself.
    detached(this, &AuthController::postLoginFetch);
}

// Both parameters are taken by value so that they live in this coroutine's frame: user and token
// are references into reply and are still used after each write has suspended.
QCoro::Task<void> AuthController::keepSession(Json reply, QString password)
{
    const Json &user = jsonread::member(reply, "user");
    const Json &token = jsonread::member(reply, "access_token");
    if (token.is_string())
        devlog::addSecret(fromStd(token.get<std::string>()));
    // Every value is made before its write: GCC 12 mishandles temporaries
    // inside co_await expressions.
    const Json &storedRole = jsonread::member(user, "role");
    // The stored name is the user's slug, not a member called name.
    const Json name = toStd(jsonread::text(jsonread::member(user, "slug")));
    const Json email = toStd(jsonread::text(jsonread::member(user, "email")));
    // A missing role stays JSON null instead of becoming a text; any other value is stored in its
    // text form.
    const Json role = storedRole.is_null() ? Json() : Json(toStd(jsonread::textForm(storedRole)));
    const Json storedPassword = toStd(password);
    // Stored as the text "false", while logged below is a real boolean: a reader of these two keys
    // has to expect different types.
    const Json social = "false";
    const Json logged = true;
    // The pairs hold references, not copies, so each value needs a named variable that outlives
    // the loop. The logged flag comes last: if the writes are cut short, this call has not yet
    // marked the user as signed in.
    const std::pair<QLatin1StringView, const Json &> values[] = {
        {keys::token, token}, {keys::name, name},     {keys::email, email},  {keys::role, role},
        {keys::password, storedPassword}, {keys::social, social}, {keys::logged, logged}};
    // A controller gone meanwhile (a store that closes releases the writes
    // waiting for it) writes no more.
    QPointer<AuthController> self(this);
    for (const auto &[key, value] : values) {
        co_await m_store.write(QString(key), value);
        if (!self)
            co_return;
    }
}

// Runs one step after the other. A failure to get the user's data is logged, with nothing shown on
// the screen, and the options are then not asked for.
QCoro::Task<void> AuthController::postLoginFetch()
{
    co_await m_vpnController->catalogue().getServers();
    const Result<> userData = co_await m_vpnController->profile().getUserData();
    if (!userData) {
        devlog::warn(lcAccount(), QStringLiteral("Error during post-login background data fetch: ") + userData.error());
        co_return;
    }
    co_await m_vpnController->documents().getOptions();
}

QCoro::Task<void> AuthController::cleanStore()
{
    // Turns null if the controller is destroyed during a wait. m_store is reached through this
    // object, so self is tested after a wait before the store is used again.
    QPointer<AuthController> self(this);
    co_await m_store.open();
    if (!self)
        co_return;
    // The consent and the language belong to this computer's user, not to
    // the account: they stay.
    const bool consent = jsonread::flag(m_store.read(QString(keys::userConsent)));
    // Read before erase(), which would take it along. With consent given and a language text
    // stored, the store ends up holding just those two; a consent of false or a language that is
    // not a text is not written back.
    const Json language = m_store.read(QString(keys::language));
    co_await m_store.erase();
    if (consent && self)
        co_await m_store.write(QString(keys::userConsent), true);
    if (language.is_string() && self)
        co_await m_store.write(QString(keys::language), language);
}

QCoro::Task<void> AuthController::logout()
{
    // The tunnel the connect raised goes, whatever protocol was stored.
    co_await m_vpnController->connection().disconnect();
    // Comes after the disconnect has finished and before the store is emptied, so the reset does
    // not run against a tunnel still being taken down.
    m_vpnController->resetStateOnLogout();
    co_await cleanStore();
    // No account sign-in client exists on this platform, so there is
    // nothing to sign out of.
    navigator().replaceAll(QStringLiteral("Login"));
}

// --- registration and recovery -------------------------------------------------------

QCoro::Task<void> AuthController::registerUser()
{
    Loading loading(*this);
    const Result<Json> device = co_await m_device.fields();
    if (!device) {
        loading.done();
        machineUnreadable(QStringLiteral("Sign up failed: "), device.error());
        co_return;
    }
    Json body = Json::object();
    body["name"] = toStd(m_usernameText);
    body["email"] = toStd(m_emailText);
    body["password"] = toStd(m_passwordText);
    // The same field is sent twice, so the service's comparison of the two cannot fail; a mistyped
    // password is not caught by it.
    body["password_confirmation"] = toStd(m_passwordText);
    body.update(*device);

    const HttpResponse response = co_await m_api.signup(body);
    const Result<Json> reply = decodeReply(response);
    if (!reply) {
        loading.done();
        failedRequest(QStringLiteral("Sign up failed: "), reply.error());
        co_return;
    }
    if (!isTrue(jsonread::member(*reply, "status"))) {
        // The service says why it refused ("The given data was invalid.", a
        // taken address): its words are the truth; only a refusal that says
        // nothing is told the usual sentence.
        const Json &why = jsonread::member(*reply, "message");
        // A message of spaces only, such as "  ", trims to nothing and counts as not told, so the
        // usual sentence is shown. Trimming serves this test alone; the text shown is the
        // untrimmed one.
        const bool told = why.is_string() && !fromStd(why.get<std::string>()).trimmed().isEmpty();
        show(told ? usermessage::error(fromStd(why.get<std::string>())) : usermessage::emailTaken());
        co_return;
    }
    // A back step closes a notification still showing from an earlier try
    // before it removes a screen: two reach Login either way (see
    // ARCHITECTURE.md).
    navigator().back();
    navigator().back();
    const Json &message = jsonread::member(*reply, "message");
    if (!message.is_string()) {
        loading.done();
        failedRequest(QStringLiteral("Sign up failed: "), kMessageNotText);
        co_return;
    }
    show(usermessage::success(fromStd(message.get<std::string>())));
}

QCoro::Task<void> AuthController::forgotPassword()
{
    Loading loading(*this);
    Json body = Json::object();
    body["email"] = toStd(m_emailText);
    const HttpResponse response = co_await m_api.forgotPassword(body);
    const Result<Json> reply = decodeReply(response);
    // Dropped once here for all three outcomes below, ahead of any notification or navigation.
    loading.done();
    if (!reply) {
        failedRequest(QStringLiteral("Password reset failed: "), reply.error());
        co_return;
    }
    if (!isTrue(jsonread::member(*reply, "status"))) {
        show(usermessage::resetLinkFailed());
        co_return;
    }
    navigator().back();
    navigator().back();
    show(usermessage::resetLinkSent());
    setEmailText(QString());
}

// --- account deletion -----------------------------------------------------------------

QString AuthController::parseApiMessage(const Json &message)
{
    return apiMessageText(message);
}

QCoro::Task<void> AuthController::deleteUser(QString confirmation)
{
    Loading loading(*this);
    const HttpResponse response = co_await m_api.deleteUser(confirmation);
    // Without an answer there is nothing to summarise; that case is logged below as an error.
    if (response.received)
        devlog::write(lcAccount(), QStringLiteral("Delete User Response: ") + response.summary());
    const Result<Json> reply = decodeReply(response);
    loading.done();
    if (!reply) {
        devlog::warn(lcAccount(), QStringLiteral("Error in deleteUser: ") + reply.error());
        show(usermessage::deleteFailed());
        co_return;
    }
    if (!isTrue(jsonread::member(*reply, "status"))) {
        // Takes the message in whatever JSON form it comes, so no check for a text is needed as in
        // login.
        show(usermessage::error(parseApiMessage(jsonread::member(*reply, "message"))));
        co_return;
    }
    show(usermessage::userDeleted());
    // Runs only once the service has confirmed the deletion, since it erases the stored session.
    co_await logout();
}

// --- feedback ----------------------------------------------------------------------------

QCoro::Task<void> AuthController::sendFeedback()
{
    Loading loading(*this);
    if (m_subjectText.isEmpty() || m_emailText.isEmpty() || m_messageText.isEmpty()) {
        loading.done();
        show(usermessage::allFieldsRequired());
        co_return;
    }
    // The service stores feedback under any text and answers success, but
    // no reply could reach an address that cannot be one.
    if (!looksLikeEmailAddress(m_emailText)) {
        loading.done();
        show(usermessage::invalidEmail());
        co_return;
    }
    const HttpResponse response =
        co_await m_api.feedbackStore(feedbackFields(m_subjectText, m_emailText, m_messageText));
    const Result<Json> reply = decodeReply(response);
    loading.done();
    if (!reply) {
        devlog::warn(lcAccount(), QStringLiteral("Error in feedbackStore: ") + reply.error());
        show(usermessage::feedbackFailed());
        co_return;
    }
    // An error status or "status": false is a refusal, not a success: the
    // text stays for another try.
    const bool refused = !response.succeeded() || jsonread::saysStatusFalse(*reply);
    // A body that is the bare JSON null decodes without error, so it needs its own test; it counts
    // as a failure.
    if (reply->is_null() || refused) {
        if (refused)
            devlog::warn(lcAccount(), QStringLiteral("Error in feedbackStore: refused, ") + response.summary());
        show(usermessage::feedbackFailed());
        co_return;
    }
    // The form is cleared on this path alone; every earlier return leaves what the user typed.
    setSubjectText(QString());
    setEmailText(QString());
    setMessageText(QString());
    show(usermessage::feedbackSent());
}
