#pragma once

#include "api/http_client.h"
#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

class Store;

// The service API's endpoint index: for each endpoint its method, headers,
// bearer token, body encoding and time-out. Every call hands the status code
// and the body back to its caller, who decides what they mean.
class ServiceApi
{
public:
    ServiceApi(Store &store, HttpClient &client) : m_store(store), m_client(client) {}

    QCoro::Task<HttpResponse> login(Json body);
    QCoro::Task<HttpResponse> signup(Json body);
    QCoro::Task<HttpResponse> forgotPassword(Json body);
    // The profile refresh at start-up also sends Content-Type.
    QCoro::Task<HttpResponse> user(bool withContentType);
    // The confirmation goes as query parameters and as the JSON body.
    QCoro::Task<HttpResponse> deleteUser(QString confirmation);
    QCoro::Task<HttpResponse> servers();
    QCoro::Task<HttpResponse> options();
    QCoro::Task<HttpResponse> reportGenerate(Json body);
    QCoro::Task<HttpResponse> feedbackStore(QList<QPair<QString, QString>> fields);

    // "Bearer " + the stored token, "Bearer null" when none is stored.
    QByteArray bearer() const;

private:
    Store &m_store;
    HttpClient &m_client;
};

// application/x-www-form-urlencoded in UTF-8, fields in the given order.
QByteArray formEncode(const QList<QPair<QString, QString>> &fields);
