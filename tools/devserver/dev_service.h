#pragma once

#include "http_server.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

// The demo service: every endpoint of the service API under /v1/, the
// public-IP lookup under /ip and the location pictures under /images/.
// Tests switch any path to a fault with setFault (or over HTTP with
// POST /__control/fault) and read what was asked with requests().
class DevService : public QObject
{
    Q_OBJECT
public:
    enum class FaultKind {
        None,
        Slow,       // answer normally after delayMs
        Html,       // an HTML error page with the given status (default 500)
        JsonNull,   // the JSON value null
        Empty,      // an empty body
        Status,     // the normal body with another status code
        Body,       // the given body with the given status
        WrongShape, // a JSON array where an object is expected
        Huge,       // a body far larger than any real answer
        Reset,      // the connection drops in the middle of the body
        Refuse,     // the connection closes without an answer
    };
    struct Fault {
        FaultKind kind = FaultKind::None;
        int status = 0;
        int delayMs = 0;
        QByteArray body;
    };

    struct Account {
        QString name;
        QString slug;
        QString email;
        QString password;
        int id = 0;
    };

    explicit DevService(QObject *parent = nullptr);

    bool listen(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    quint16 port() const { return m_http.port(); }
    QString baseUrl() const; // "http://<address>:<port>/v1/"
    QString ipUrl() const;   // "http://<address>:<port>/ip"

    // The host that the catalogue's VPN hosts point at (their agent address).
    void setAgentHost(const QString &host) { m_agentHost = host; }
    void setLocationCount(int count) { m_locationCount = count; }

    // path: the request path, such as "/v1/login" or "/ip".
    void setFault(const QByteArray &path, Fault fault) { m_faults.insert(path, fault); }
    void clearFaults() { m_faults.clear(); }
    void clearRequests() { m_requests.clear(); }
    // Only the demo account again, no one signed in.
    void resetAccounts();

    const QList<DevRequest> &requests() const { return m_requests; }
    QList<DevRequest> requestsTo(const QByteArray &path) const;
    QHash<QString, QString> issuedTokens() const { return m_tokens; }
    const QList<Account> &accounts() const { return m_accounts; }

    // The answer as the fault changes it (shared with the demo agent).
    static DevResponse applyFault(const Fault &fault, DevResponse normal);

    static const char *demoEmail();
    static const char *demoPassword();

private:
    DevResponse handle(const DevRequest &request);
    DevResponse route(const DevRequest &request);
    DevResponse control(const DevRequest &request);

    DevResponse login(const DevRequest &request);
    DevResponse signup(const DevRequest &request);
    DevResponse forgotPassword(const DevRequest &request);
    DevResponse user(const DevRequest &request);
    DevResponse deleteUser(const DevRequest &request);
    DevResponse servers(const DevRequest &request);
    DevResponse options(const DevRequest &request);
    DevResponse report(const DevRequest &request);
    DevResponse feedback(const DevRequest &request);
    DevResponse image(const DevRequest &request);
    const Account *accountFor(const DevRequest &request) const;

    DevHttpServer m_http;
    QString m_agentHost = QStringLiteral("127.0.0.1");
    int m_locationCount = 8;
    QHash<QByteArray, Fault> m_faults;
    QList<DevRequest> m_requests;
    QList<Account> m_accounts;
    QHash<QString, QString> m_tokens; // token -> e-mail
};
