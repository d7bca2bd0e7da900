#pragma once

#include "api/http_client.h"
#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

// The VPS agent on every VPN host (plain HTTP, port 5000). Every request
// carries the agent API token. The configuration request has the time-out
// its caller gives; every other request gives up after 20 seconds, so a
// silent host cannot leave a connect waiting until TCP gives up.
//
// baseUrl comes from baseUrlFor() (no trailing slash). Client names are
// percent-encoded into the path so a name cannot change which path is asked.
class AgentApi
{
public:
    explicit AgentApi(HttpClient &client) : m_client(client) {}

    QCoro::Task<HttpResponse> generateClient(QString baseUrl, Json body);
    QCoro::Task<HttpResponse> getClient(QString baseUrl, QString clientName,
                                        std::optional<std::chrono::milliseconds> timeout, QString timeoutText);
    QCoro::Task<HttpResponse> deleteClient(QString baseUrl, QString clientName);
    QCoro::Task<HttpResponse> generateIkev2Client(QString baseUrl, Json body);
    QCoro::Task<HttpResponse> deleteIkev2Client(QString baseUrl, QString clientName);
    QCoro::Task<HttpResponse> createOpenVpnClient(QString baseUrl, QString clientName, Json body);

    // The URL of a client's configuration, as the log shows it.
    static QString clientUrl(const QString &baseUrl, const QString &clientName);

    // The agent of a host, from its catalogue domain (already checked by
    // isAcceptableServerDomain): "http://" unless the domain names a scheme,
    // ":5000" unless it names that port. So "https://vpn.example" gives
    // "https://vpn.example:5000", never "http://https://…".
    static QString baseUrlFor(const QString &domain);

private:
    QCoro::Task<HttpResponse> send(QByteArray method, QString url, std::optional<Json> body,
                                   std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                                   QString timeoutText = {});

    HttpClient &m_client;
};
