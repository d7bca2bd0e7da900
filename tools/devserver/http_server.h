#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpSocket>

#include <functional>

class QTcpServer;

struct DevRequest {
    QByteArray method;
    QByteArray path;  // without the query
    QByteArray query; // without the '?'
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

struct DevResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    int delayMs = 0;           // wait before answering
    bool resetMidBody = false; // send half the body, then drop the connection
    bool refuse = false;       // close the connection without answering
    QList<QPair<QByteArray, QByteArray>> headers; // further header lines (Location, Content-Encoding)
};

// An answer with this status and this JSON body.
DevResponse jsonResponse(int status, const Json &body);

// A small HTTP/1.1 server for the demo service and the tests: one request
// per connection, answered by a handler, with the faults the tests need.
class DevHttpServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<DevResponse(const DevRequest &)>;

    explicit DevHttpServer(Handler handler, QObject *parent = nullptr);
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    QHostAddress address() const;

    static constexpr qsizetype kMaxRequestBytes = 8 * 1024 * 1024;

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);
    void respond(QPointer<QTcpSocket> socket, const DevResponse &response);

    Handler m_handler;
    QTcpServer *m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
