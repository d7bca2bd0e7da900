#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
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
    // The home folder tells users apart on every platform; hashed, so the
    // name holds no path.
    const QByteArray user = QDir::homePath().toUtf8();
    return QStringLiteral("brontavia-") + QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha256).toHex().left(16));
}

bool SingleInstance::claim()
{
    QLocalSocket running;
    running.connectToServer(m_name);
    if (running.waitForConnected(kWaitMs)) {
        running.write(kRaise);
        running.waitForBytesWritten(kWaitMs);
        running.disconnectFromServer();
        return false;
    }
    // Nobody answers: a socket file left by a crash goes.
    QLocalServer::removeServer(m_name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    return m_server.listen(m_name);
}
