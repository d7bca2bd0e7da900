#pragma once

#include "tunnel_protocol/tunnel_request.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QStringList>

#include <algorithm>

// A tunnel service the test controls, on a socket of its own: it records the
// first line of each request (the command's words) and answers the status
// it is given to a status, a failure to a command that starts with one of
// the failing words, done to anything else.
class StandInTunnelService
{
public:
    explicit StandInTunnelService(const QString &socketPath)
    {
        QLocalServer::removeServer(socketPath);
        m_server.listen(socketPath);
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
            while (QLocalSocket *caller = m_server.nextPendingConnection())
                serve(caller);
        });
    }

    QStringList requests;
    QByteArray status = R"({"interface":"absent","kept":false,"killSwitch":false})";
    QStringList failing;
    QByteArray outsideApps; // the list "outside show" answers

private:
    void serve(QLocalSocket *caller)
    {
        auto *data = new std::string;
        QObject::connect(caller, &QLocalSocket::disconnected, caller, [caller, data] {
            delete data;
            caller->deleteLater();
        });
        QObject::connect(caller, &QLocalSocket::readyRead, caller, [this, caller, data] {
            *data += caller->readAll().toStdString();
            std::string payload;
            if (tunnel::readFrame(*data, tunnel::kMaxPipePayload, &payload) != tunnel::FrameState::complete)
                return;
            QString words = QString::fromStdString(payload.substr(0, payload.find('\n')));
            // How long the window waits comes first; the test looks at the command.
            if (words.startsWith(QLatin1String("--within=")))
                words = words.mid(words.indexOf(u' ') + 1);
            requests << words;
            const bool asksStatus = words.startsWith(QLatin1String("status "));
            const bool fails = std::any_of(failing.begin(), failing.end(),
                                           [&](const QString &word) { return words.startsWith(word); });
            const bool asksApps = words.startsWith(QLatin1String("outside show "));
            const tunnel::Reply reply = fails ? tunnel::Reply{tunnel::Outcome::failed, "wg-quick up failed"}
                : tunnel::Reply{tunnel::Outcome::done, asksStatus ? status.toStdString()
                                                           : asksApps ? outsideApps.toStdString()
                                                                      : std::string()};
            caller->write(QByteArray::fromStdString(tunnel::frame(tunnel::pipeReply(reply))));
        });
    }

    QLocalServer m_server;
};
