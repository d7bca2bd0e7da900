/*
 * Tells from the kernel alone whether the tunnel's interface is there and how much it has carried,
 * without asking the service. Presence comes from the interface's flags and traffic from the
 * kernel's table of network devices, both looked up by the name the base class holds. Nothing is
 * cached, so each call shows the moment it is made.
 */
#include "engines/linux/wg_quick_tunnel.h"

#include "tunnel_protocol/tunnel_request.h"

#include <QFile>

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

// The interface's flags through the socket layer: no process, and correct in
// whatever network namespace the client runs (sysfs shows the namespace it
// was mounted in).
std::optional<unsigned> interfaceFlags(const QString &name)
{
    const QByteArray bytes = name.toLatin1();
    // IFNAMSIZ counts the terminating zero, so a name of that many bytes is already too long for
    // ifr_name.
    if (name.isEmpty() || bytes.size() >= IFNAMSIZ)
        return std::nullopt;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    // Zeroed first, because the copy below brings no terminating zero.
    ifreq request{};
    std::memcpy(request.ifr_name, bytes.constData(), size_t(bytes.size()));
    const bool found = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    ::close(fd);
    if (!found)
        return std::nullopt;
    return unsigned(request.ifr_flags) & 0xffffu;
}

} // namespace

bool WgQuickTunnel::acceptsName(const QString &name) const
{
    return tunnel::plainInterfaceName(name.toStdString());
}

ServiceTunnel::Presence WgQuickTunnel::presence() const
{
    const std::optional<unsigned> flags = interfaceFlags(name());
    if (!flags)
        return Presence::absent;
    // An interface that exists but is not up yet counts as starting.
    return (*flags & IFF_UP) ? Presence::running : Presence::starting;
}

std::optional<TrafficCounters> trafficIn(const QByteArray &procNetDev, const QString &interfaceName)
{
    // The colon belongs to the match: "wg1:" does not fit a line for "wg10:".
    const QByteArray wanted = interfaceName.toUtf8() + ':';
    for (const QByteArray &line : procNetDev.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.startsWith(wanted))
            continue;
        const QList<QByteArray> fields = trimmed.mid(wanted.size()).simplified().split(' ');
        // The received fields take indexes 0 to 7, so the sent bytes are at 8 and a usable line
        // has at least nine.
        if (fields.size() < 9)
            return std::nullopt;
        bool receivedOk = false;
        bool sentOk = false;
        const TrafficCounters counters{fields.at(0).toULongLong(&receivedOk), fields.at(8).toULongLong(&sentOk)};
        return receivedOk && sentOk ? std::optional(counters) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<TrafficCounters> WgQuickTunnel::counters() const
{
    if (name().isEmpty())
        return std::nullopt;
    // As this thread's network namespace sees it; sysfs shows the namespace
    // it was mounted in.
    QFile file(QStringLiteral("/proc/thread-self/net/dev"));
    if (!file.open(QIODevice::ReadOnly)) {
        file.setFileName(QStringLiteral("/proc/net/dev"));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
    }
    return trafficIn(file.read(1024 * 1024), name());
}
