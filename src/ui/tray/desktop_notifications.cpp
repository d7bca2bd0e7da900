#include "ui/tray/desktop_notifications.h"

#include "ui/tray/notification_toast.h"

#include <QSystemTrayIcon>

#ifndef Q_OS_WIN
#include "ui/tray/freedesktop_notifications.h"
#endif

DesktopNotifications::DesktopNotifications(QObject *parent) : QObject(parent)
{
#ifndef Q_OS_WIN
    m_service = std::make_unique<FreedesktopNotifications>();
#endif
}

DesktopNotifications::~DesktopNotifications() = default;

void DesktopNotifications::setTrayIcon(QSystemTrayIcon *icon)
{
    m_trayIcon = icon;
}

void DesktopNotifications::notify(const QString &title, const QString &body, Kind kind)
{
#ifdef Q_OS_WIN
    // Windows shows the tray icon's messages as its own notifications, in
    // plain text.
    if (m_trayIcon && m_trayIcon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()
        && QSystemTrayIcon::supportsMessages()) {
        m_trayIcon->showMessage(title, body,
                                kind == Kind::warning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
        emit shown(Way::trayIcon, title, body);
        return;
    }
    showInWindow(title, body, kind);
#else
    // Not through the tray icon: where no service runs, Qt draws its own
    // balloon in the system's tool tip yellow, under the theme's white text.
    m_service->send(
        title, body, kind == Kind::warning, [this, title, body] { emit shown(Way::service, title, body); },
        [this, title, body, kind] { showInWindow(title, body, kind); });
#endif
}

void DesktopNotifications::showInWindow(const QString &title, const QString &body, Kind kind)
{
    if (!m_toast)
        m_toast = std::make_unique<NotificationToast>();
    m_toast->present(title, body, kind == Kind::warning);
    emit shown(Way::window, title, body);
}
