#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLocalSocket;

// One client per user: the first start listens on a local socket only the
// user can own (core/instance_address.h); a later start finds it, asks it
// to come forward and exits. What answers there is obeyed only when it runs
// as the same user, so no other user can keep the client from starting.
//
// The same socket carries the command line's requests (app/command_line):
// one line "command <JSON>" in, one JSON line out, and only from a process
// of the same user.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // What the client answers a command with; the answer goes back as one line.
    using CommandHandler = std::function<QCoro::Task<Json>(Json request)>;

    explicit SingleInstance(QString name = defaultName(), QObject *parent = nullptr);

    // The socket's name for the user running the client.
    static QString defaultName();

    // False after a running client of this user was found (and, with
    // raise, asked to come forward): this start ends. True otherwise: this
    // process goes on, listening when it could (problem() says why not).
    bool claim(bool raise = true);
    QString problem() const { return m_problem; }

    // Commands that came before a handler wait for it.
    void setCommandHandler(CommandHandler handler);

signals:
    // A later start asked this one to come forward.
    void raiseRequested();

private:
    void accept(QLocalSocket *peer);
    void readLine(QLocalSocket *peer);
    QCoro::Task<void> serve(QPointer<QLocalSocket> peer, Json request);

    QString m_name;
    QLocalServer m_server;
    QString m_problem;
    CommandHandler m_handler;
    QList<QPair<QPointer<QLocalSocket>, Json>> m_waiting;
};
