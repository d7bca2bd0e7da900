// The wake from sleep as logind announces it on the system bus:
// PrepareForSleep(true) before the sleep, PrepareForSleep(false) after it.
// The network's changes from Qt's network information (NetworkManager's
// backend): the network reachable again, or another medium.
#include "engines/system_events.h"

#include "core/devlog.h"

#include <QDBusConnection>
#include <QNetworkInformation>

namespace {

class LogindEvents : public SystemEvents
{
    Q_OBJECT
private:
    void open() override
    {
        const bool listening = QDBusConnection::systemBus().connect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
            SLOT(prepareForSleep(bool)));
        if (!listening)
            devlog::write(lcConnection(), QStringLiteral("No logind on the system bus: a wake from sleep goes unnoticed"));
        followNetworkChanges();
    }

    void followNetworkChanges()
    {
        if (!QNetworkInformation::load(QNetworkInformation::Feature::Reachability)) {
            devlog::write(lcConnection(), QStringLiteral("No network information on this system: network changes go unnoticed"));
            return;
        }
        const QNetworkInformation *network = QNetworkInformation::instance();
        connect(network, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability now) {
                    if (now == QNetworkInformation::Reachability::Online)
                        emit networkChanged();
                });
        connect(network, &QNetworkInformation::transportMediumChanged, this, [this] { emit networkChanged(); });
    }

private slots:
    void prepareForSleep(bool goingToSleep)
    {
        if (!goingToSleep)
            emit wokeUp();
    }
};

} // namespace

std::unique_ptr<SystemEvents> SystemEvents::platform()
{
    return std::make_unique<LogindEvents>();
}

#include "system_events_linux.moc"
