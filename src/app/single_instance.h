#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// One client per user: the first start listens on a local socket named for
// the user; a later start finds it, asks it to come forward and exits.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QString name = defaultName(), QObject *parent = nullptr);

    // The socket's name for the user running the client.
    static QString defaultName();

    // True when this process is the first and now listens; false after a
    // running one was asked to come forward.
    bool claim();

signals:
    // A later start asked this one to come forward.
    void raiseRequested();

private:
    QString m_name;
    QLocalServer m_server;
};
