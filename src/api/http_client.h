#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include "core/json.h"
#include "core/result.h"

#include <chrono>
#include <optional>

class QNetworkAccessManager;

struct HttpRequest {
    QByteArray method = "GET";
    QString url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Counted from sending; none means wait as long as the network layer lets us.
    std::optional<std::chrono::milliseconds> timeout;
    QString timeoutText; // e.g. "Login request timed out"
};

// What came back. Any status is an answer the caller branches on (a 404 asks
// for a registration, a 500 keeps the cache); only "nothing received" is a
// failure, and json() turns that and an unreadable body into one Result.
struct HttpResponse {
    bool received = false; // an HTTP answer arrived (any status)
    int status = 0;
    QByteArray body;
    bool timedOut = false;
    QString error; // description of the failure when nothing was received

    // "TimeoutException: <text>" for a time-out, the network error otherwise.
    QString errorDescription() const { return error; }
    // What the developer log says of an answer that may carry credentials
    // or a configuration: its status and size, never its body.
    QString summary() const { return QStringLiteral("HTTP %1, %2 bytes").arg(status).arg(body.size()); }
    // An answer with a 2xx status.
    bool succeeded() const { return received && status >= 200 && status <= 299; }
    // The body as JSON, whatever the status; fails with errorDescription()
    // when nothing was received and with notJson when the body is not JSON
    // (an HTML error page).
    Result<Json> json(const QString &notJson) const;
};

// A long-lived HTTP client: standard TLS checks, no cookies, per-request
// time-outs. Every call completes with whatever happened; nothing is thrown.
class HttpClient : public QObject
{
    Q_OBJECT
public:
    explicit HttpClient(QObject *parent = nullptr);

    QCoro::Task<HttpResponse> send(HttpRequest request);

    // Requests sent and not yet answered, over every client of the process
    // (tests wait for none before they take the controllers down).
    static int requestsInFlight();

    // Answers larger than this are cut off and fail.
    static constexpr qint64 kMaxBodyBytes = 64LL * 1024 * 1024;

private:
    QNetworkAccessManager *m_nam;
};

// Scales a time-out by the build's time-out scale (1.0 in the program).
std::chrono::milliseconds scaledTimeout(std::chrono::milliseconds timeout);
