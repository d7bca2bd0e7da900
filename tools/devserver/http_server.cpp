/*
 * Collects the bytes of each connection in m_buffers until a whole request is there, then calls
 * the handler once and writes its answer, at once or after a delay. Everything runs on Qt's event
 * loop, so a handler that blocks holds up all connections.
 */
#include "http_server.h"

#include <QTcpServer>
#include <QTimer>

DevResponse jsonResponse(int status, const Json &body)
{
    DevResponse response;
    response.status = status;
    response.body = QByteArray::fromStdString(dumpJsonText(body));
    return response;
}

namespace {
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Content";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Parses a complete request from the buffer; false while more bytes are needed.
bool parseRequest(const QByteArray &buffer, DevRequest &request)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    // Splitting at '\n' leaves a '\r' on the lines, which the trimming removes.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    // "/ip?x=1" gives the path "/ip" and the query "x=1".
    const qsizetype q = target.indexOf('?');
    request.path = q < 0 ? target : target.left(q);
    request.query = q < 0 ? QByteArray() : target.mid(q + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Without a Content-Length the body counts as empty. If 10 bytes are announced and 6 have
    // come, the answer is false and the next call parses the longer buffer from the start.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() - (headerEnd + 4) < length)
        return false;
    request.body = buffer.mid(headerEnd + 4, length);
    return true;
}
} // namespace

DevHttpServer::DevHttpServer(Handler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &DevHttpServer::onConnection);
}

bool DevHttpServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server->listen(address, port);
}

quint16 DevHttpServer::port() const { return m_server->serverPort(); }
QHostAddress DevHttpServer::address() const { return m_server->serverAddress(); }

void DevHttpServer::onConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            // The socket is still emitting its signal here, so its deletion must wait for the
            // event loop.
            socket->deleteLater();
        });
    }
}

void DevHttpServer::onReadable(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    if (buffer.size() > kMaxRequestBytes) {
        // abort can emit disconnected at once, which removes the entry behind buffer; the
        // reference must not be touched after this.
        socket->abort();
        return;
    }
    DevRequest request;
    if (!parseRequest(buffer, request))
        return;
    buffer.clear();
    // Later bytes on this connection are ignored, so the handler runs once. The disconnected
    // handler stays attached to clean up.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    const DevResponse response = m_handler(request);
    // The client may leave during the delay and the socket be deleted; the guarded pointer then
    // turns null and respond does nothing.
    QPointer<QTcpSocket> guarded(socket);
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, this, [this, guarded, response] { respond(guarded, response); });
    else
        respond(guarded, response);
}

void DevHttpServer::respond(QPointer<QTcpSocket> socket, const DevResponse &response)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (response.refuse) {
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // Announces the full size even when the body will be cut: of 100 bytes a reset sends 50, so
    // the client can tell that the rest is missing.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (response.resetMidBody) {
        socket->write(response.body.left(response.body.size() / 2));
        // abort discards unsent data, so the half body is pushed out first.
        socket->flush();
        socket->abort();
        return;
    }
    socket->write(response.body);
    // Unlike abort, this closes only after the pending bytes are written.
    socket->disconnectFromHost();
}
