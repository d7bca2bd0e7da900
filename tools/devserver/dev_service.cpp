/*
 * Answers HTTP requests with canned or lightly computed replies, keeping accounts and tokens in
 * memory. Requests enter through handle, which sends control paths aside, records the rest, lets
 * route pick an endpoint and then lets a fault set for that path alter the finished answer.
 * Signing up adds an account but no token; login issues the token that accountFor later turns back
 * into an account for the signed-in endpoints. Nothing is written to disk, so resetAccounts
 * restores the starting accounts just by refilling the lists.
 */
#include "dev_service.h"

#include "core/json.h"
#include "demo_data.h"

#include <QUrlQuery>
#include <QUuid>

namespace {
DevResponse message(int status, bool ok, const std::string &text)
{
    return jsonResponse(status, Json{{"status", ok}, {"message", text}});
}

// Reads a string member without throwing. A body that is no object, a missing key and a value of
// another type, such as {"email": 5}, all give an empty string, so callers handle them with the
// same check as an empty value.
std::string field(const Json &body, const char *key)
{
    auto it = body.is_object() ? body.find(key) : body.end();
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The kind names that the control endpoint accepts. The table is built on the first call and then
// shared.
const QHash<QByteArray, DevService::FaultKind> &faultNames()
{
    using K = DevService::FaultKind;
    static const QHash<QByteArray, K> names = {
        {"none", K::None},   {"slow", K::Slow},   {"html", K::Html},         {"null", K::JsonNull},
        {"empty", K::Empty}, {"status", K::Status}, {"body", K::Body},       {"wrong-shape", K::WrongShape},
        {"huge", K::Huge},   {"reset", K::Reset}, {"refuse", K::Refuse},
    };
    return names;
}
} // namespace

const char *DevService::demoEmail() { return "demo@brontavia.test"; }
const char *DevService::demoPassword() { return "demo-password-2024"; }

// The handler captures this but can run only after listen, when the members are built and the demo
// account is in place.
DevService::DevService(QObject *parent)
    : QObject(parent), m_http([this](const DevRequest &r) { return handle(r); }, this)
{
    resetAccounts();
}

void DevService::resetAccounts()
{
    // Tokens go together with the accounts: they map to an e-mail, so one left behind would sign
    // its holder in again as the recreated demo user.
    m_accounts.clear();
    m_tokens.clear();
    m_accounts.append({QStringLiteral("Demo User"), QStringLiteral("demo-user"), QString::fromLatin1(demoEmail()),
                       QString::fromLatin1(demoPassword()), 1});
}

bool DevService::listen(quint16 port, const QHostAddress &address)
{
    return m_http.listen(address, port);
}

QString DevService::baseUrl() const
{
    // Address and port come from the listening socket, so this is meaningful only after listen has
    // succeeded. With port 0 it shows the port the system picked.
    return QStringLiteral("http://%1:%2/v1/").arg(m_http.address().toString()).arg(port());
}

QString DevService::ipUrl() const
{
    return QStringLiteral("http://%1:%2/ip").arg(m_http.address().toString()).arg(port());
}

// Returns copies in order of arrival, matched on the exact path without the query. Control
// requests are not among them, because handle answers those before recording.
QList<DevRequest> DevService::requestsTo(const QByteArray &path) const
{
    QList<DevRequest> out;
    for (const DevRequest &r : m_requests) {
        if (r.path == path)
            out.append(r);
    }
    return out;
}

DevResponse DevService::handle(const DevRequest &request)
{
    // Control requests bypass the log and the faults, so a fault can always be cleared over HTTP
    // and tests see only the client's own traffic.
    if (request.path.startsWith("/__control/"))
        return control(request);
    m_requests.append(request);
    // The endpoint runs before the fault is looked up, so its side effects stand whatever the
    // client receives: a signup answered with a fault page has still created the account.
    DevResponse normal = route(request);
    auto fault = m_faults.constFind(request.path);
    return fault == m_faults.constEnd() ? normal : applyFault(*fault, std::move(normal));
}

// Slow, Status, Reset and Refuse adjust the normal answer and keep its body; the other faults
// build a new answer and drop the normal one. Where a kind has a default status, a fault.status of
// 0 selects it.
DevResponse DevService::applyFault(const Fault &fault, DevResponse normal)
{
    switch (fault.kind) {
    case FaultKind::None:
        return normal;
    case FaultKind::Slow:
        normal.delayMs = fault.delayMs;
        return normal;
    case FaultKind::Html:
        return {fault.status ? fault.status : 500, "text/html",
                "<!DOCTYPE html><html><head><title>502 Bad Gateway</title></head>"
                "<body><h1>Bad Gateway</h1><p>nginx</p></body></html>",
                fault.delayMs, false, false, {}};
    case FaultKind::JsonNull:
        return {fault.status ? fault.status : 200, "application/json", "null", fault.delayMs, false, false, {}};
    case FaultKind::Empty:
        return {fault.status ? fault.status : 200, "application/json", "", fault.delayMs, false, false, {}};
    case FaultKind::Status:
        normal.status = fault.status;
        normal.delayMs = fault.delayMs;
        return normal;
    case FaultKind::Body:
        return {fault.status ? fault.status : 200, "application/json", fault.body, fault.delayMs, false, false, {}};
    case FaultKind::WrongShape:
        return {fault.status ? fault.status : 200, "application/json", "[1,\"two\",{\"status\":[]}]", fault.delayMs,
                false, false, {}};
    case FaultKind::Huge:
        // The padding alone is 80 * 1024 * 1024 = 83,886,080 bytes. The JSON stays well formed, so
        // only its size sets it apart from a proper answer.
        return {200, "application/json", "{\"status\":true,\"padding\":\"" + QByteArray(80 * 1024 * 1024, 'x') + "\"}",
                fault.delayMs, false, false, {}};
    case FaultKind::Reset:
        // Reset and Refuse only raise a flag here; DevHttpServer::respond breaks the connection
        // when it sees it.
        normal.resetMidBody = true;
        return normal;
    case FaultKind::Refuse:
        normal.refuse = true;
        return normal;
    }
    return normal;
}

DevResponse DevService::control(const DevRequest &request)
{
    // Unparsable JSON becomes a null value, which field reads as having no strings, so a broken
    // fault request ends in the 400 below.
    const Json body = parseJson(request.body).value_or(Json());
    if (request.path == "/__control/clear") {
        m_faults.clear();
        return message(200, true, "cleared");
    }
    if (request.path == "/__control/fault") {
        const QByteArray kind = QByteArray::fromStdString(field(body, "kind"));
        // This check also guards the value() calls below, which throw on anything but an object: a
        // known kind can only have been read from an object.
        if (!faultNames().contains(kind))
            return message(400, false, "unknown fault kind");
        Fault fault;
        fault.kind = faultNames().value(kind);
        fault.status = body.value("status", 0);
        fault.delayMs = body.value("delay_ms", 0);
        fault.body = QByteArray::fromStdString(field(body, "body"));
        // A second fault for the same path replaces the first. Setting kind "none" brings back the
        // normal answer for one path, while clear drops the faults of all paths.
        m_faults.insert(QByteArray::fromStdString(field(body, "path")), fault);
        return message(200, true, "fault set");
    }
    return message(404, false, "unknown control");
}

// Matches the exact path and method, so a known path with the wrong method falls through to the
// 404. Pictures are matched by prefix and accept any method.
DevResponse DevService::route(const DevRequest &r)
{
    const QByteArray &p = r.path;
    if (p == "/v1/login" && r.method == "POST") return login(r);
    if (p == "/v1/signup" && r.method == "POST") return signup(r);
    if (p == "/v1/forgot-password" && r.method == "POST") return forgotPassword(r);
    if (p == "/v1/user" && r.method == "GET") return user(r);
    if (p == "/v1/user/delete" && r.method == "DELETE") return deleteUser(r);
    if (p == "/v1/servers" && r.method == "GET") return servers(r);
    if (p == "/v1/options" && r.method == "GET") return options(r);
    if (p == "/v1/report/generate" && r.method == "POST") return report(r);
    if (p == "/v1/feedback/store" && r.method == "POST") return feedback(r);
    if (p == "/ip" && r.method == "GET") return jsonResponse(200, Json{{"status", "success"}, {"query", "203.0.113.7"}});
    if (p.startsWith("/images/")) return image(r);
    return message(404, false, "Not found");
}

// Resolves the bearer token to an account, or null when the header, token or account is missing.
// The pointer refers into m_accounts, so it must not be used after that list changes.
const DevService::Account *DevService::accountFor(const DevRequest &request) const
{
    const QByteArray auth = request.headers.value("authorization");
    if (!auth.startsWith("Bearer "))
        return nullptr;
    // "Bearer " is 7 characters long, so mid(7) leaves the bare token. An unknown token yields an
    // empty e-mail, which the loop refuses to match.
    const QString email = m_tokens.value(QString::fromUtf8(auth.mid(7)));
    for (const Account &a : m_accounts) {
        if (!email.isEmpty() && a.email == email)
            return &a;
    }
    return nullptr;
}

DevResponse DevService::login(const DevRequest &r)
{
    const Json body = parseJson(r.body).value_or(Json());
    const QString email = QString::fromStdString(field(body, "email"));
    const QString password = QString::fromStdString(field(body, "password"));
    for (const Account &a : m_accounts) {
        if (a.email == email && a.password == password) {
            // Each login adds a fresh token and leaves earlier ones valid, so one account can hold
            // several sessions.
            const QString token = QStringLiteral("demo|") + QUuid::createUuid().toString(QUuid::WithoutBraces);
            m_tokens.insert(token, email);
            Json user = Json{{"id", a.id}, {"name", a.name.toStdString()}, {"slug", a.slug.toStdString()},
                             {"email", a.email.toStdString()}, {"role", "user"}};
            return jsonResponse(200, Json{{"status", true}, {"message", "Login successful"},
                                  {"access_token", token.toStdString()}, {"token_type", "Bearer"}, {"user", user}});
        }
    }
    return message(401, false, "Invalid email or password");
}

DevResponse DevService::signup(const DevRequest &r)
{
    const Json body = parseJson(r.body).value_or(Json());
    const QString email = QString::fromStdString(field(body, "email"));
    const QString name = QString::fromStdString(field(body, "name"));
    // The password length is counted in UTF-8 bytes: 7 are refused, 8 accepted.
    if (email.isEmpty() || name.isEmpty() || field(body, "password").size() < 8)
        return message(422, false, "The given data was invalid.");
    for (const Account &a : m_accounts) {
        if (a.email == email)
            return message(422, false, "The email has already been taken.");
    }
    // "Ann Lee" becomes "ann-lee". The id is the list size before the append plus one, so the
    // first signup beside the demo account gets 2.
    const QString slug = name.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
    m_accounts.append({name, slug, email, QString::fromStdString(field(body, "password")), int(m_accounts.size()) + 1});
    return message(201, true, "Account created successfully. You can now log in.");
}

// Only checks that the account exists: no mail is sent and the password stays as it was.
DevResponse DevService::forgotPassword(const DevRequest &r)
{
    const Json body = parseJson(r.body).value_or(Json());
    const QString email = QString::fromStdString(field(body, "email"));
    for (const Account &a : m_accounts) {
        if (a.email == email)
            return message(200, true, "We have e-mailed your password reset link.");
    }
    return message(422, false, "We can't find a user with that email address.");
}

DevResponse DevService::user(const DevRequest &r)
{
    const Account *a = accountFor(r);
    if (!a)
        return message(401, false, "Unauthenticated.");
    Json user = Json{{"id", a->id},
                     {"name", a->name.toStdString()},
                     {"slug", a->slug.toStdString()},
                     {"email", a->email.toStdString()},
                     {"email_verified_at", "2024-02-01T10:00:00.000000Z"},
                     {"role", "user"},
                     {"created_at", "2024-01-15T09:30:00.000000Z"}};
    return jsonResponse(200, Json{{"status", true}, {"user", user}});
}

DevResponse DevService::deleteUser(const DevRequest &r)
{
    const Account *a = accountFor(r);
    if (!a)
        return message(401, false, "Unauthenticated.");
    const Json body = parseJson(r.body).value_or(Json());
    // The confirmation must be exactly "DELETE", capitals included. Here message is an object
    // holding a list of errors per field, unlike the plain text of the other refusals.
    if (field(body, "confirmation_text") != "DELETE")
        return jsonResponse(422, Json{{"status", false},
                              {"message", Json{{"confirmation_text", Json::array({"The confirmation text must be DELETE."})}}}});
    // Copied because a points into m_accounts, and the removal on the next line would leave it
    // dangling.
    const QString email = a->email;
    m_accounts.removeIf([&](const Account &x) { return x.email == email; });
    // Erasing invalidates the iterator, so the loop continues from the one erase returns. Tokens
    // of other accounts are kept.
    for (auto it = m_tokens.begin(); it != m_tokens.end();)
        it = it.value() == email ? m_tokens.erase(it) : std::next(it);
    return message(200, true, "Account deleted successfully.");
}

DevResponse DevService::servers(const DevRequest &)
{
    // The port is read on each request, so picture links also fit a server started on port 0.
    const QString imageBase = QStringLiteral("http://127.0.0.1:%1/images/").arg(port());
    return {200, "application/json", demo::catalogue(m_locationCount, m_agentHost, imageBase), 0, false, false, {}};
}

DevResponse DevService::options(const DevRequest &)
{
    return {200, "application/json", demo::options(), 0, false, false, {}};
}

DevResponse DevService::report(const DevRequest &r)
{
    if (!accountFor(r))
        return message(401, false, "Unauthenticated.");
    const Json body = parseJson(r.body).value_or(Json());
    if (field(body, "issue").empty() || field(body, "note").empty())
        return message(422, false, "The issue and note fields are required.");
    return message(200, true, "Report submitted. Thank you!");
}

DevResponse DevService::feedback(const DevRequest &r)
{
    if (!accountFor(r))
        return message(401, false, "Unauthenticated.");
    // This body is read as a URL-encoded form, such as message=hello, not as JSON like the other
    // POST endpoints.
    const QUrlQuery form(QString::fromUtf8(r.body));
    if (form.queryItemValue(QStringLiteral("message")).isEmpty())
        return message(422, false, "The message field is required.");
    return message(200, true, "Feedback received. Thank you!");
}

DevResponse DevService::image(const DevRequest &r)
{
    bool ok = false;
    // sizeof counts the closing zero byte, so 9 - 1 = 8 characters are cut: "/images/3.png"
    // becomes "3.png", then "3", then 3. Text that is no number gives 404.
    const int n = r.path.mid(int(sizeof("/images/") - 1)).replace(".png", "").toInt(&ok);
    if (!ok)
        return message(404, false, "Not found");
    return {200, "image/png", demo::locationImage(n), 0, false, false, {}};
}
