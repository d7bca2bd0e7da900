/*
 * Turns each agent operation into one HTTP request for the shared client. The public methods
 * choose the verb, path and body, and all requests leave through send(), which adds the JSON
 * headers and the token and settles the time-out. Replies go back unread, so the caller judges
 * status and body.
 */
#include "api/agent_api.h"

#include "core/build_settings.h"

#include <QUrl>

namespace {

QString pathSegment(const QString &name)
{
    // Separators are escaped too: "a/b" becomes "a%2Fb" and stays one segment. The encoded form is
    // pure ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

using namespace std::chrono_literals;
constexpr auto kAgentTimeout = 20s;

} // namespace

QString AgentApi::baseUrlFor(const QString &domain)
{
    QString url = domain;
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
        url.prepend(QStringLiteral("http://"));
    if (!url.endsWith(QLatin1String(":5000")))
        url += QStringLiteral(":5000");
    return url;
}

QString AgentApi::clientUrl(const QString &baseUrl, const QString &clientName)
{
    return baseUrl + QStringLiteral("/api/clients/") + pathSegment(clientName);
}

QCoro::Task<HttpResponse> AgentApi::send(QByteArray method, QString url, std::optional<Json> body,
                                         std::optional<std::chrono::milliseconds> timeout, QString timeoutText)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    request.headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
    request.headers.append({QByteArrayLiteral("X-API-Token"), settings::vpsAgentToken().toUtf8()});
    if (body)
        request.body = QByteArray::fromStdString(dumpJsonText(*body));
    // Time-out and text go together: without a caller's time-out, the default applies and any
    // timeoutText passed in is ignored.
    request.timeout = timeout.value_or(kAgentTimeout);
    request.timeoutText = timeout ? std::move(timeoutText) : QStringLiteral("Agent request timed out");
    // This is a plain function, not a coroutine: the request is complete before the client's
    // coroutine takes it by value, so no local has to outlive the return.
    return m_client.send(std::move(request));
}

QCoro::Task<HttpResponse> AgentApi::generateClient(QString baseUrl, Json body)
{
    return send("POST", baseUrl + QStringLiteral("/api/clients/generate"), std::move(body));
}

QCoro::Task<HttpResponse> AgentApi::getClient(QString baseUrl, QString clientName,
                                              std::optional<std::chrono::milliseconds> timeout, QString timeoutText)
{
    return send("GET", clientUrl(baseUrl, clientName), std::nullopt, timeout, std::move(timeoutText));
}

QCoro::Task<HttpResponse> AgentApi::deleteClient(QString baseUrl, QString clientName)
{
    return send("DELETE", clientUrl(baseUrl, clientName), std::nullopt);
}

QCoro::Task<HttpResponse> AgentApi::generateIkev2Client(QString baseUrl, Json body)
{
    return send("POST", baseUrl + QStringLiteral("/api/ikev2/clients/generate"), std::move(body));
}

QCoro::Task<HttpResponse> AgentApi::deleteIkev2Client(QString baseUrl, QString clientName)
{
    return send("DELETE", baseUrl + QStringLiteral("/api/ikev2/clients/") + pathSegment(clientName), std::nullopt);
}

QCoro::Task<HttpResponse> AgentApi::createOpenVpnClient(QString baseUrl, QString clientName, Json body)
{
    return send("POST", baseUrl + QStringLiteral("/api/openvpn/clients/") + pathSegment(clientName), std::move(body));
}
