#pragma once

#include "dev_service.h"
#include "http_server.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

// The demo VPS agent: the agent API on port 5000 of one address. It keeps
// tunnel clients per name with real WireGuard keys and hands out
// configurations that route only the demo's tunnel subnet (10.78.0.0/24),
// so a user's own traffic never enters the demo tunnel.
//
// Tests switch its answers: an empty "config", a fixed status for the
// configuration request (404, 500), an "error" answer on registration, a
// delay before every answer.
class DevAgent : public QObject
{
    Q_OBJECT
public:
    struct Client {
        QString name;
        QString privateKey;
        QString publicKey;
        QString address; // 10.78.0.N
    };
    struct Switches {
        bool emptyConfig = false;   // GET answers "config": ""
        int configStatus = 0;       // GET answers this status when not 0
        bool errorOnGenerate = false; // every generate answers {"error": ...}
        int delayMs = 0;            // wait before every answer
        bool htmlAnswers = false;   // every answer is an HTML error page
        bool successAsText = false; // a good generate answers "success": "true"
        QString missingClient;      // GET answers 404 for this client, made or not
        QString extraConfigLine;    // appended to every configuration GET answers
    };

    explicit DevAgent(QObject *parent = nullptr);
    ~DevAgent() override;

    // port is 5000 for the real thing; tests may pick 0.
    bool listen(const QHostAddress &address, quint16 port = 5000);
    quint16 port() const { return m_http.port(); }

    // Where the configurations send the client: the peer's endpoint.
    void setEndpoint(const QString &host, quint16 port = 51820);
    QString serverPublicKey() const { return m_serverPublicKey; }
    QString serverPrivateKey() const { return m_serverPrivateKey; }

    // Called with every client created or removed (the tunnel peer listens).
    std::function<void(const Client &)> onClientAdded;
    std::function<void(const Client &)> onClientRemoved;

    Switches &switches() { return m_switches; }
    // path: the request path as sent, such as "/api/clients/generate".
    void setFault(const QByteArray &path, DevService::Fault fault) { m_faults.insert(path, fault); }
    // A client made before the test (WireGuard or IKEv2).
    void addExistingClient(const QString &name, bool ikev2);
    // Back to a fresh agent: no clients, no requests, no switches.
    void reset();
    const QHash<QString, Client> &clients() const { return m_clients; }
    const QHash<QString, QString> &ikev2Clients() const { return m_ikev2Clients; }
    const QList<DevRequest> &requests() const { return m_requests; }
    QStringList paths() const; // "METHOD /path" of every request, in order

    static QString configFor(const Client &client, const QString &serverPublicKey, const QString &endpoint);
    // A fresh key pair from wg(8).
    static bool generateKeyPair(QString *privateKey, QString *publicKey);

private:
    DevResponse handle(const DevRequest &request);
    DevResponse route(const DevRequest &request);
    DevResponse generate(const DevRequest &request, bool ikev2);
    DevResponse getClient(const QString &name);
    DevResponse removeClient(const QString &name, bool ikev2);

    DevHttpServer m_http;
    Switches m_switches;
    QString m_endpoint = QStringLiteral("127.0.0.1:51820");
    QString m_serverPrivateKey;
    QString m_serverPublicKey;
    QHash<QString, Client> m_clients;
    QHash<QString, QString> m_ikev2Clients; // name -> password
    QHash<QString, QString> m_openVpnClients;
    int m_nextHost = 2;
    QList<DevRequest> m_requests;
    QHash<QByteArray, DevService::Fault> m_faults;
};
