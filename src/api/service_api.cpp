/*
 * Describes each service endpoint as a request and hands it to the shared HTTP client. Most
 * methods build theirs in one makeRequest() call, with jsonBody() or formEncode() supplying the
 * body and bearer() the token where the endpoint takes one. Login, sign-up, forgotten password and
 * options go out without a token. Nothing here looks at the reply or writes to the store.
 */
#include "api/service_api.h"

#include "api/urls.h"
#include "core/json_read.h"
#include "core/store.h"
#include "core/store_keys.h"

#include <QUrl>
#include <QUrlQuery>

using namespace std::chrono_literals;

namespace {
const QByteArray kJson = "application/json";

QByteArray jsonBody(const Json &body)
{
    return QByteArray::fromStdString(dumpJsonText(body));
}

using Headers = std::initializer_list<std::pair<const char *, QByteArray>>;

HttpRequest makeRequest(const char *method, QString url, Headers headers, QByteArray body,
                        std::optional<std::chrono::milliseconds> timeout, QString timeoutText)
{
    HttpRequest r;
    r.method = method;
    r.url = std::move(url);
    // The array behind an initializer list lives only until the calling expression ends, so names
    // and values are copied into the request.
    for (const auto &[name, value] : headers)
        r.headers.append({QByteArray(name), value});
    r.body = std::move(body);
    r.timeout = timeout;
    r.timeoutText = std::move(timeoutText);
    return r;
}

// Blanks are exempt from the escaping so that the replacement afterwards finds only them; a
// literal plus has already become "%2B" by then. "a b+c" gives "a+b%2Bc".
QByteArray percentEncode(const QString &text)
{
    // Form encoding: blanks as '+', everything outside the unreserved set escaped.
    return QUrl::toPercentEncoding(text, " ").replace(' ', '+');
}
} // namespace

QByteArray formEncode(const QList<QPair<QString, QString>> &fields)
{
    QByteArray out;
    for (const auto &[name, value] : fields) {
        // Every field adds at least its '=', so the output is empty only before the first one,
        // even when names and values are empty. Fields a=1 and b="x y" give "a=1&b=x+y".
        if (!out.isEmpty())
            out += '&';
        out += percentEncode(name) + '=' + percentEncode(value);
    }
    return out;
}

QByteArray ServiceApi::bearer() const
{
    // Read from the store on each call, so a token that changes there is used by the next request
    // without rebuilding this object.
    const Json token = m_store.read(QString(keys::token));
    const QString text = token.is_null() ? QStringLiteral("null") : jsonread::text(token);
    return "Bearer " + text.toUtf8();
}

QCoro::Task<HttpResponse> ServiceApi::login(Json body)
{
    return m_client.send(makeRequest("POST", LOGIN_URL(), {{"Content-Type", kJson}, {"Accept", kJson}},
                                      jsonBody(body), 30s, QStringLiteral("Login request timed out")));
}

QCoro::Task<HttpResponse> ServiceApi::signup(Json body)
{
    return m_client.send(makeRequest("POST", SIGN_UP_URL(), {{"Content-Type", kJson}, {"Accept", kJson}},
                                      jsonBody(body), 30s, QStringLiteral("Sign up request timed out")));
}

QCoro::Task<HttpResponse> ServiceApi::forgotPassword(Json body)
{
    return m_client.send(makeRequest("POST", FORGOT_PASSWORD_URL(), {{"Content-Type", kJson}, {"Accept", kJson}},
                                      jsonBody(body), 30s, QStringLiteral("Forgot password request timed out")));
}

QCoro::Task<HttpResponse> ServiceApi::user(bool withContentType)
{
    // Starts without headers because the first one depends on the flag; the others are appended
    // after it.
    HttpRequest request = makeRequest("GET", USER_URL(), {}, {}, 30s, QStringLiteral("Profile request timed out"));
    if (withContentType)
        request.headers.append({"Content-Type", kJson});
    request.headers.append({"Accept", kJson});
    request.headers.append({"Authorization", bearer()});
    return m_client.send(std::move(request));
}

QCoro::Task<HttpResponse> ServiceApi::deleteUser(QString confirmation)
{
    QUrlQuery query;
    // The same text travels under three names, here and again in the body below, so a change to
    // one set of names has to be made in the other as well.
    query.addQueryItem(QStringLiteral("confirmation_text"), confirmation);
    query.addQueryItem(QStringLiteral("confirmation"), confirmation);
    query.addQueryItem(QStringLiteral("text"), confirmation);
    QUrl url(Delete_User());
    // Replaces any query the address already had, so Delete_User() must not rely on one of its
    // own.
    url.setQuery(query);
    Json body = Json::object();
    body["confirmation_text"] = toStd(confirmation);
    body["confirmation"] = toStd(confirmation);
    body["text"] = toStd(confirmation);
    // The address goes on as a string that the client parses again, so it is written fully
    // encoded: a blank in the confirmation stays "%20" on the way instead of being decoded for
    // display.
    return m_client.send(makeRequest("DELETE", url.toString(QUrl::FullyEncoded),
                                      {{"Authorization", bearer()}, {"Content-Type", kJson}, {"Accept", kJson}},
                                      jsonBody(body), 30s, QStringLiteral("Delete account request timed out")));
}

QCoro::Task<HttpResponse> ServiceApi::servers()
{
    return m_client.send(makeRequest("GET", GET_SERVERS(),
                                      {{"Accept", kJson}, {"Content-Type", kJson}, {"Authorization", bearer()}},
                                      {}, 30s, QStringLiteral("Server request timed out")));
}

QCoro::Task<HttpResponse> ServiceApi::options()
{
    // Needs no stored token, and gives up after 15 seconds where the other calls here wait 30.
    return m_client.send(makeRequest("GET", OPTIONS_URL(), {{"Accept", kJson}}, {}, 15s,
                                      QStringLiteral("Options request timed out")));
}

QCoro::Task<HttpResponse> ServiceApi::reportGenerate(Json body)
{
    return m_client.send(makeRequest("POST", REPORT_GENERATE(),
                                      {{"Content-Type", kJson}, {"Accept", kJson}, {"Authorization", bearer()}},
                                      jsonBody(body), 30s, QStringLiteral("Report request timed out")));
}

QCoro::Task<HttpResponse> ServiceApi::feedbackStore(QList<QPair<QString, QString>> fields)
{
    // The one call whose body is not JSON: the Content-Type has to match what formEncode()
    // produces, so the two must change together.
    return m_client.send(makeRequest("POST", FEEDBACK_URL(),
                                      {{"Authorization", bearer()},
                                       {"Content-Type", QByteArray("application/x-www-form-urlencoded")}},
                                      formEncode(fields), 30s, QStringLiteral("Feedback request timed out")));
}
