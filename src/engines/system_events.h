#pragma once

#include <QObject>

#include <memory>

// What the system says that may have broken a tunnel: the machine woke from
// sleep, or its network changed. The connection controller checks the
// tunnel at once on either.
class SystemEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The platform's sources: logind and Qt's network information (Linux),
    // the power and address notifications (Windows).
    static std::unique_ptr<SystemEvents> platform();

    // Opens the sources, once; later calls do nothing. The client listens
    // from its first tunnel on: before that, nothing they say matters, and
    // a client that is never connected does not hold the system bus, the
    // network backend and their threads.
    void listen()
    {
        if (m_listening)
            return;
        m_listening = true;
        open();
    }
    bool listening() const { return m_listening; }

signals:
    void wokeUp();
    void networkChanged();

protected:
    virtual void open() {}

private:
    bool m_listening = false;
};
