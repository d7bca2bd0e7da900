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

signals:
    void wokeUp();
    void networkChanged();
};
