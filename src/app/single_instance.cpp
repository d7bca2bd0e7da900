/*
 * Decides whether this process is the user's first client by connecting to the socket name before
 * listening on it. claim() either sends the raise line and returns false, or takes over the name
 * and listens; the handler set in the constructor then turns incoming raise lines into
 * raiseRequested. Trouble with the name is kept in m_problem and does not stop the start.
 */
#include "app/single_instance.h"

#include "app/app_paths.h"
#include "core/instance_address.h"

#include <QLocalSocket>

namespace {
constexpr int kWaitMs = 1000;
const QByteArray kRaise = QByteArrayLiteral("raise\n");
} // namespace

SingleInstance::SingleInstance(QString name, QObject *parent) : QObject(parent), m_name(std::move(name))
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().startsWith(kRaise))
                    emit raiseRequested();
            });
        }
    });
}

QString SingleInstance::defaultName()
{
    return instanceaddress::forThisUser(AppPaths::dataDir());
}

bool SingleInstance::claim()
{
    QLocalSocket running;
    running.connectToServer(m_name);
    if (running.waitForConnected(kWaitMs)) {
        if (instanceaddress::peerIsThisUser(running)) {
            running.write(kRaise);
            // The process ends soon after false is returned, without running its event loop, so
            // the line must be written out here.
            running.waitForBytesWritten(kWaitMs);
            running.disconnectFromServer();
            return false;
        }
        running.abort();
        m_problem = QStringLiteral("a process of another user answers at ") + m_name;
        return true;
    }
    // Nobody answers: a socket file left by a crash goes.
    QLocalServer::removeServer(m_name);
    // Set before listen(), which applies it when it creates the socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_name))
        m_problem = QStringLiteral("cannot listen at ") + m_name + QStringLiteral(": ") + m_server.errorString();
    return true;
}
