#pragma once

#include <QHostAddress>
#include <QString>

#include <functional>
#include <optional>

class QObject;

// Where an echo goes: the IPv4 address of a host given as a literal or as a
// name. A literal is answered on the next turn of the event loop, so the
// caller is listening before anything finishes; a name goes through the
// system's resolver. A lookup still running is abandoned with this object.
class EchoTarget
{
public:
    EchoTarget() = default;
    EchoTarget(const EchoTarget &) = delete;
    EchoTarget &operator=(const EchoTarget &) = delete;
    ~EchoTarget();

    // Calls found, in context, with the address, or with nothing when the
    // name has no IPv4 address.
    void find(const QString &host, QObject *context, std::function<void(std::optional<QHostAddress>)> found);

private:
    int m_lookupId = -1;
};
