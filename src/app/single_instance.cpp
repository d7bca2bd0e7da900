/*
 * Makes one process of a user the listener on a local socket and lets later ones reach it. claim()
 * either finds a running peer or tries to listen; each connection then passes through accept() and
 * readLine(), which emits raiseRequested or hands a command to serve(). The peer's "answering"
 * property ties these steps together: once it is set, the time-out spares that peer and no second
 * line is read from it. Commands that arrive before setCommandHandler() are parked in m_waiting.
 */
#include "app/single_instance.h"

#include "app/app_paths.h"
#include "core/instance_address.h"

#include <QLocalSocket>
#include <QTimer>

namespace {
constexpr int kWaitMs = 1000;
// A request is one short line, sent at once.
constexpr int kLineLimit = 16 * 1024;
constexpr int kLineWithinMs = 5000;
const QByteArray kRaise = QByteArrayLiteral("raise");
const QByteArray kCommand = QByteArrayLiteral("command ");
} // namespace

SingleInstance::SingleInstance(QString name, QObject *parent) : QObject(parent), m_name(std::move(name))
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server.nextPendingConnection())
            accept(peer);
    });
}

QString SingleInstance::defaultName()
{
    return instanceaddress::forThisUser(AppPaths::dataDir());
}

bool SingleInstance::claim(bool raise)
{
    QLocalSocket running;
    running.connectToServer(m_name);
    if (running.waitForConnected(kWaitMs)) {
        if (instanceaddress::peerIsThisUser(running)) {
            if (raise) {
                running.write(kRaise + '\n');
                // This start may end right after claim(), before an event loop runs, so the bytes
                // are pushed out here.
                running.waitForBytesWritten(kWaitMs);
            }
            running.disconnectFromServer();
            return false;
        }
        running.abort();
        m_problem = QStringLiteral("a process of another user answers at ") + m_name;
        return true;
    }
    // Nobody answers: a socket file left by a crash goes.
    QLocalServer::removeServer(m_name);
    // The access option takes effect in listen(), so it must be set first.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_name))
        m_problem = QStringLiteral("cannot listen at ") + m_name + QStringLiteral(": ") + m_server.errorString();
    return true;
}

void SingleInstance::setCommandHandler(CommandHandler handler)
{
    m_handler = std::move(handler);
    // The list is emptied before the first request is served, so the loop walks its own copy and
    // no request is served twice.
    for (auto &[peer, request] : std::exchange(m_waiting, {})) {
        if (peer)
            serve(peer, std::move(request));
    }
}

void SingleInstance::accept(QLocalSocket *peer)
{
    peer->setParent(this);
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    connect(peer, &QLocalSocket::readyRead, this, [this, peer] { readLine(peer); });
    // A peer that says nothing whole in time is let go.
    QTimer::singleShot(kLineWithinMs, peer, [peer] {
        if (!peer->property("answering").toBool())
            peer->abort();
    });
}

void SingleInstance::readLine(QLocalSocket *peer)
{
    if (peer->property("answering").toBool() || !peer->canReadLine()) {
        // Unread bytes, whether an unfinished line or extra data behind a command, may not pass 16
        // 384.
        if (peer->bytesAvailable() > kLineLimit)
            peer->abort();
        return;
    }
    const QByteArray line = peer->readLine(kLineLimit).trimmed();
    if (line == kRaise) {
        emit raiseRequested();
        return;
    }
    // Commands change the user's connection: only the user's own processes
    // may send them, whatever the socket's folder or access list allows.
    const std::optional<Json> request = line.startsWith(kCommand) ? parseJson(line.mid(kCommand.size())) : std::nullopt;
    if (!request || !request->is_object() || !instanceaddress::clientIsThisUser(*peer)) {
        peer->abort();
        return;
    }
    // Set before the handler is waited for, so that the 5 s time-out does not cut off a slow
    // answer.
    peer->setProperty("answering", true);
    if (!m_handler) {
        m_waiting.append({QPointer<QLocalSocket>(peer), *request});
        return;
    }
    serve(peer, *request);
}

QCoro::Task<void> SingleInstance::serve(QPointer<QLocalSocket> peer, Json request)
{
    // Both pointers are guarded because this object or the peer may go while the handler works.
    QPointer<SingleInstance> self(this);
    const Json answer = co_await m_handler(std::move(request));
    if (!self || !peer)
        co_return;
    peer->write(dumpJson(answer).toUtf8() + '\n');
    // Closes once the pending answer has been written, where abort() would drop it.
    peer->disconnectFromServer();
}
