#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// One client per user: the first start listens on a local socket only the
// user can own (core/instance_address.h); a later start finds it, asks it
// to come forward and exits. What answers there is obeyed only when it runs
// as the same user, so no other user can keep the client from starting.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QString name = defaultName(), QObject *parent = nullptr);

    // The socket's name for the user running the client.
    static QString defaultName();

    // False after a running client of this user was asked to come forward:
    // this start ends. True otherwise: this process goes on, listening when
    // it could (problem() says why not).
    bool claim();
    QString problem() const { return m_problem; }

signals:
    // A later start asked this one to come forward.
    void raiseRequested();

private:
    QString m_name;
    QLocalServer m_server;
    QString m_problem;
};
