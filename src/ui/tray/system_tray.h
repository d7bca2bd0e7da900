#pragma once

#include "ui/tray/tray_model.h"

#include <QObject>

class DesktopNotifications;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The client in the desktop's tray: the icon follows the state shown, the
// tool tip names it and the location as Home does, and the menu offers
// Connect or Disconnect, the location, the two start options (the same
// settings as Settings' tiles), Open Brontavia and Quit. A click on the
// icon brings the window forward. Only made where the desktop has a tray.
class SystemTray : public QObject
{
    Q_OBJECT
public:
    SystemTray(TrayModel &model, QWidget &window, DesktopNotifications &notifications, QObject *parent = nullptr);
    ~SystemTray() override;

    static bool available();

    QMenu *menu() const { return m_menu; }
    QAction *toggleAction() const { return m_toggle; }
    QAction *locationAction() const { return m_location; }
    QAction *openAction() const { return m_open; }
    QAction *quitAction() const { return m_quit; }

    // Said once, the first time the window closes into the tray.
    void tellStillRunning();

    // Protection lost and back, told through the desktop's notifications,
    // with a tray or without one.
    static void tellConnectionNews(TrayModel &model, DesktopNotifications &notifications);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();
    void follow();
    void bringWindowForward();

    TrayModel &m_model;
    QWidget &m_window;
    DesktopNotifications &m_notifications;
    QMenu *m_menu;
    QSystemTrayIcon *m_icon;
    QAction *m_toggle;
    QAction *m_location;
    QAction *m_startAtLogin;
    QAction *m_connectOnStart;
    QAction *m_open;
    QAction *m_quit;
    bool m_toldStillRunning = false;
};
