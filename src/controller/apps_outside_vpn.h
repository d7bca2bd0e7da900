#pragma once

#include "engines/tunnel_service_client.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

class Store;

// The apps the user keeps outside the VPN, by desktop-file id. The tunnel
// service keeps the list (per user, applied to that user's apps alone) and
// follows the apps as they start; the window only shows it and asks for
// changes, which polkit allows or not. The store's selected_apps mirrors
// the last list the service confirmed, for a start before it answers.
class AppsOutsideVpn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList chosen READ chosen NOTIFY chosenChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    explicit AppsOutsideVpn(Store &store, TunnelServiceClient service = TunnelServiceClient(), QObject *parent = nullptr);

    // Where apps can be kept outside at all: Linux, not Windows (which would
    // need a signed kernel driver).
    static bool availableHere();
    // Whether the desktop starts applications in systemd units of their
    // own, told by the window's own cgroup (/proc/self/cgroup's text): an
    // app unit under the user's manager. Otherwise only the launcher works.
    static bool desktopStartsAppsInUnits(const QString &ownCgroup);
    static bool desktopStartsAppsInUnits();

    QStringList chosen() const { return m_chosen; }
    bool busy() const { return m_busy; }

    // The list as the service keeps it.
    QCoro::Task<void> load();
    // One app in or out; the list changes once the service has it.
    QCoro::Task<void> choose(QString id, bool outside);

signals:
    void chosenChanged();
    void busyChanged();

private:
    void setChosen(const QStringList &chosen);
    void setBusy(bool busy);

    Store &m_store;
    TunnelServiceClient m_service;
    QStringList m_chosen;
    bool m_busy = false;
};
