/*
 * Keeps the list of apps whose traffic stays outside the VPN, in step with the tunnel service. The
 * list starts from the store's copy, load() replaces it with the service's, and choose() changes
 * it: the service has to accept the new list before it is shown and stored. On Windows both do
 * nothing.
 */
#include "controller/apps_outside_vpn.h"

#include "core/devlog.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "core/user_messages.h"
#include "tunnel_protocol/tunnel_request.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>

namespace {

QString tunnelName()
{
    return QString::fromLatin1(tunnel::kTunnelName);
}

QStringList storedList(const Store &store)
{
    QStringList ids;
    const Json stored = store.read(QString(keys::selectedApps));
    // A missing or malformed entry gives an empty list, and items that are not strings are
    // skipped.
    if (stored.is_array()) {
        for (const Json &item : stored)
            if (item.is_string())
                ids << QString::fromStdString(item.get<std::string>());
    }
    return ids;
}

} // namespace

AppsOutsideVpn::AppsOutsideVpn(Store &store, TunnelServiceClient service, QObject *parent)
    : QObject(parent), m_store(store), m_service(std::move(service)), m_chosen(storedList(store))
{
}

bool AppsOutsideVpn::availableHere()
{
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

bool AppsOutsideVpn::desktopStartsAppsInUnits(const QString &ownCgroup)
{
    static const QRegularExpression unit(QStringLiteral(
        "^0::/user\\.slice/user-\\d+\\.slice/user@\\d+\\.service/(.+/)?app-[^/]+\\.(scope|service)(/.*)?$"));
    for (const QString &line : ownCgroup.split(u'\n'))
        if (unit.match(line).hasMatch())
            return true;
    return false;
}

bool AppsOutsideVpn::desktopStartsAppsInUnits()
{
    QFile own(QStringLiteral("/proc/self/cgroup"));
    return own.open(QIODevice::ReadOnly) && desktopStartsAppsInUnits(QString::fromUtf8(own.readAll()));
}

void AppsOutsideVpn::setChosen(const QStringList &chosen)
{
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    emit chosenChanged();
}

void AppsOutsideVpn::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

QCoro::Task<void> AppsOutsideVpn::load()
{
    if (!availableHere())
        co_return;
    // The object may be deleted while the service answers; the pointer is then null and no member
    // is touched.
    QPointer self(this);
    const Result<QStringList> kept = co_await m_service.outsideApps(tunnelName());
    if (!self)
        co_return;
    if (!kept) {
        devlog::write(lcConnection(), QStringLiteral("Apps outside the VPN could not be read: ") + kept.error());
        co_return;
    }
    setChosen(*kept);
}

QCoro::Task<void> AppsOutsideVpn::choose(QString id, bool outside)
{
    // A request made during another change is dropped, not queued, and so is one that would change
    // nothing.
    if (!availableHere() || m_busy || m_chosen.contains(id) == outside)
        co_return;
    QStringList wanted = m_chosen;
    if (outside)
        wanted << id;
    else
        wanted.removeAll(id);
    // Makes the list independent of the order in which apps were picked.
    wanted.sort();
    setBusy(true);
    QPointer self(this);
    tunnel::Outcome kind = tunnel::Outcome::done;
    const Result<> set = co_await m_service.setOutsideApps(tunnelName(), wanted, &kind);
    if (!self)
        co_return;
    // Comes before the result is examined, so a refused change frees the list for the next try
    // too.
    setBusy(false);
    if (!set) {
        devlog::write(lcConnection(), QStringLiteral("Apps outside the VPN not changed: ") + set.error());
        usermessage::show(kind == tunnel::Outcome::notAllowed ? usermessage::outsideAppsNotAllowed()
                                                              : usermessage::outsideAppsNotChanged());
        co_return;
    }
    devlog::write(lcConnection(), QStringLiteral("Apps outside the VPN: ") + wanted.join(u' '));
    setChosen(wanted);
    Json list = Json::array();
    for (const QString &item : wanted)
        list.push_back(item.toStdString());
    co_await m_store.write(QString(keys::selectedApps), list);
}
