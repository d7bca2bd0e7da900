#pragma once

#include "ui/tray/tray_model.h"

#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The client in the desktop's tray: the icon follows the status, the tool
// tip names it and the location, and the menu offers Connect or Disconnect,
// the location, Open Brontavia and Quit. A click on the icon brings the
// window forward. Only made where the desktop has a tray.
class SystemTray : public QObject
{
    Q_OBJECT
public:
    SystemTray(TrayModel &model, QWidget &window, QObject *parent = nullptr);
    ~SystemTray() override;

    static bool available();

    QMenu *menu() const { return m_menu; }
    QAction *toggleAction() const { return m_toggle; }
    QAction *locationAction() const { return m_location; }
    QAction *openAction() const { return m_open; }
    QAction *quitAction() const { return m_quit; }

    // Said once, the first time the window closes into the tray.
    void tellStillRunning();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();
    void follow();
    void bringWindowForward();

    TrayModel &m_model;
    QWidget &m_window;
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
