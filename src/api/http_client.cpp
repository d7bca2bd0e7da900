#include "api/http_client.h"

#include "api/pinned_hosts.h"

#include "core/build_settings.h"

#include "api/reply_finished.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {
// Accepts no cookie and offers none.
class NoCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};
} // namespace

Result<Json> HttpResponse::json(const QString &notJson) const
{
    if (!received)
        return failure(errorDescription());
    std::optional<Json> parsed = parseJson(body);
    if (!parsed)
        return failure(notJson);
    return std::move(*parsed);
}

namespace {
int g_inFlight = 0;

// An answer stands when it came whole: no error at all, or only the error
// Qt derives from an HTTP error status (4xx, 5xx). Every other error (a
// body that fails to decompress, a cut connection, a refused redirect)
// means no answer arrived, whatever status line came before it. Qt gives a
// failed decompression the same code as an unlisted 4xx status, so the
// status itself decides.
bool isWholeAnswer(QNetworkReply::NetworkError error, int status)
{
    if (error == QNetworkReply::NoError)
        return true;
    const bool statusError = (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || error == QNetworkReply::ProtocolInvalidOperationError
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    return statusError && status >= 400;
}
} // namespace

int HttpClient::requestsInFlight()
{
    return g_inFlight;
}

std::chrono::milliseconds scaledTimeout(std::chrono::milliseconds timeout)
{
    const auto ms = qint64(double(timeout.count()) * settings::timeoutScale());
    return std::chrono::milliseconds(qMax<qint64>(1, ms));
}

HttpClient::HttpClient(QObject *parent) : QObject(parent), m_nam(new QNetworkAccessManager(this))
{
    m_nam->setCookieJar(new NoCookieJar(m_nam));
    // A redirect to another origin would carry the bearer token, the agent
    // token and a body with the password there: only same-origin redirects
    // are followed; any other ends the request as a failure.
    m_nam->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    QNetworkRequest req{QUrl(request.url)};
    for (const auto &[name, value] : request.headers)
        req.setRawHeader(name, value);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    pinnedhosts::apply(req);

    QPointer<QNetworkReply> reply = m_nam->sendCustomRequest(req, request.method, request.body);
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [r = reply.data(), &tooLarge](qint64 got, qint64) {
        if (got > kMaxBodyBytes) {
            tooLarge = true;
            r->abort();
        }
    });

    const auto timeout = request.timeout ? scaledTimeout(*request.timeout) : std::chrono::milliseconds(-1);
    ++g_inFlight;
    const bool finished = co_await ReplyFinished(reply.data(), timeout);
    --g_inFlight;

    HttpResponse response;
    if (!reply) {
        response.error = QStringLiteral("Request cancelled");
        co_return response;
    }
    if (!finished) {
        // The late answer is dropped with the reply.
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
        response.timedOut = true;
        response.error = QStringLiteral("TimeoutException: ") + request.timeoutText;
        co_return response;
    }
    reply->disconnect();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (tooLarge) {
        response.error = QStringLiteral("Response too large");
    } else if (status.isValid() && isWholeAnswer(reply->error(), status.toInt())) {
        response.received = true;
        response.status = status.toInt();
        response.body = reply->readAll();
    } else {
        response.error = reply->errorString();
    }
    reply->deleteLater();
    co_return response;
}
