#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class FreedesktopNotifications;
class NotificationToast;
class QSystemTrayIcon;

// The client's news outside its window ("Brontavia is still running",
// "Connection restored", ...). It goes through the desktop's own
// notifications where there are any: the notification service
// (org.freedesktop.Notifications on the session bus) on Linux, the system's
// notification from the tray icon on Windows. Where there are none, or the
// service refuses, it is shown in a window of ours in the theme's colours
// (NotificationToast). Texts are plain; each way escapes them as it needs.
class DesktopNotifications : public QObject
{
    Q_OBJECT
public:
    enum class Kind { information, warning };
    Q_ENUM(Kind)
    enum class Way { service, trayIcon, window };
    Q_ENUM(Way)

    explicit DesktopNotifications(QObject *parent = nullptr);
    ~DesktopNotifications() override;

    // The tray icon the system shows Windows' notifications from; ignored
    // elsewhere.
    void setTrayIcon(QSystemTrayIcon *icon);

    void notify(const QString &title, const QString &body, Kind kind);

    // The window of the fallback, once one was shown.
    NotificationToast *toast() const { return m_toast.get(); }

signals:
    // Said once a notification is on its way (for the service, once it took it).
    void shown(DesktopNotifications::Way way, const QString &title, const QString &body);

private:
    void showInWindow(const QString &title, const QString &body, Kind kind);

    QPointer<QSystemTrayIcon> m_trayIcon;
#ifndef Q_OS_WIN
    std::unique_ptr<FreedesktopNotifications> m_service;
#endif
    std::unique_ptr<NotificationToast> m_toast;
};
