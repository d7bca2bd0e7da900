/*
 * Binds a tray icon and its menu to the TrayModel and the controller. State flows one way through
 * follow(), which copies everything shown from the model whenever the model or a start option
 * changes. Clicks flow the other way, to the model, the controller or the window. Fixed texts are
 * set apart from that in retranslate(), so a language change needs both. Connection news bypasses
 * the icon and menu and goes from the model's signals to DesktopNotifications.
 */
#include "ui/tray/system_tray.h"

#include "controller/vpn_controller.h"
#include "core/detached.h"
#include "ui/tray/desktop_notifications.h"
#include "ui/tray/tray_icons.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

SystemTray::SystemTray(TrayModel &model, QWidget &window, DesktopNotifications &notifications, QObject *parent)
    : QObject(parent), m_model(model), m_window(window), m_notifications(notifications), m_menu(new QMenu),
      m_icon(new QSystemTrayIcon(this))
{
    // The icon must exist by now, as it may be what carries the notifications.
    m_notifications.setTrayIcon(m_icon);
    Vpncontroller &vpn = m_model.vpn();
    m_toggle = m_menu->addAction(QString());
    m_location = m_menu->addAction(QString());
    m_location->setEnabled(false); // information, not an action
    m_menu->addSeparator();
    m_startAtLogin = m_menu->addAction(QString());
    m_startAtLogin->setCheckable(true);
    m_connectOnStart = m_menu->addAction(QString());
    m_connectOnStart->setCheckable(true);
    m_menu->addSeparator();
    m_open = m_menu->addAction(QString());
    m_quit = m_menu->addAction(QString());
    // The actions were added with empty texts; this fills the fixed ones, and follow() below fills
    // the toggle and the location.
    retranslate();
    m_menu->installEventFilter(this);

    connect(m_toggle, &QAction::triggered, &m_model, &TrayModel::toggle);
    connect(m_open, &QAction::triggered, this, &SystemTray::bringWindowForward);
    // Quitting is only started here. The model disconnects first if it must and then emits
    // quitReady; nothing in this class ends the application.
    connect(m_quit, &QAction::triggered, &m_model, [this] { detached(&m_model, &TrayModel::quit); });
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons, such as the right click that opens the context menu, must not raise the
        // window.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            bringWindowForward();
    });
    // toggled, not triggered: the accessible toggle action changes the
    // setting too.
    connect(m_startAtLogin, &QAction::toggled, &vpn, [&vpn](bool on) {
        // follow() sets the check mark too, and that also emits toggled. If the setting turns on
        // elsewhere, follow() checks the action, on equals startsAtLogin() and nothing is written
        // back; only a change made in the menu differs. The same holds for the connect option
        // below.
        if (on != vpn.startsAtLogin())
            vpn.setStartsAtLogin(on);
    });
    connect(m_connectOnStart, &QAction::toggled, &vpn, [&vpn](bool on) {
        if (on != vpn.autoConnectEnabled())
            detached(&vpn, &Vpncontroller::setAutoConnect, on);
    });
    connect(&m_model, &TrayModel::changed, this, &SystemTray::follow);
    for (auto signal : {&Vpncontroller::startsAtLoginChanged, &Vpncontroller::autoConnectEnabledChanged})
        connect(&vpn, signal, this, &SystemTray::follow);
    m_icon->setContextMenu(m_menu);
    // Before show(), so that the icon has a picture when it first appears.
    follow();
    m_icon->show();
}

SystemTray::~SystemTray()
{
    // setContextMenu() does not take ownership and the menu has no parent, so it is deleted here.
    delete m_menu;
}

bool SystemTray::available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTray::retranslate()
{
    m_menu->setAccessibleName(tr("Brontavia"));
    m_startAtLogin->setText(tr("Start at login"));
    m_connectOnStart->setText(tr("Connect on start"));
    m_open->setText(tr("Open Brontavia"));
    m_quit->setText(tr("Quit"));
    m_open->setToolTip(tr("Open the Brontavia window"));
    m_quit->setToolTip(tr("Disconnect and quit Brontavia"));
}

bool SystemTray::eventFilter(QObject *watched, QEvent *event)
{
    // The menu, a window of its own, hears of a new language.
    if (watched == m_menu && event->type() == QEvent::LanguageChange) {
        retranslate();
        follow();
    }
    // The event is passed on, not consumed, so the menu still handles the language change itself.
    return QObject::eventFilter(watched, event);
}

void SystemTray::follow()
{
    // Safe to repeat: setting a check mark to the value it already has emits nothing.
    m_icon->setIcon(trayIcon(m_model.icon()));
    m_icon->setToolTip(m_model.toolTip());
    m_toggle->setText(m_model.toggleText());
    m_toggle->setToolTip(m_model.toggleText() + QStringLiteral(" — ") + m_model.locationText());
    m_location->setText(m_model.locationText());
    m_startAtLogin->setChecked(m_model.vpn().startsAtLogin());
    m_connectOnStart->setChecked(m_model.vpn().autoConnectEnabled());
}

void SystemTray::bringWindowForward()
{
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
}

void SystemTray::tellStillRunning()
{
    if (m_toldStillRunning)
        return;
    // Kept in memory only, so a new SystemTray tells it again.
    m_toldStillRunning = true;
    m_notifications.notify(tr("Brontavia is still running"),
                           tr("The VPN stays connected. Use the tray icon to open Brontavia or to quit."),
                           DesktopNotifications::Kind::information);
}

void SystemTray::tellConnectionNews(TrayModel &model, DesktopNotifications &notifications)
{
    // The notifications object is the connection's context: the link ends when either it or the
    // model is destroyed, so the captured reference is not used after that.
    connect(&model, &TrayModel::protectionLost, &notifications,
            [&notifications](const QString &location, bool reconnecting) {
                notifications.notify(reconnecting ? tr("Reconnecting…") : tr("Connection lost"),
                                     tr("The VPN connection to %1 was lost.").arg(location),
                                     DesktopNotifications::Kind::warning);
            });
    connect(&model, &TrayModel::protectionRestored, &notifications, [&notifications](const QString &location) {
        notifications.notify(tr("Connection restored"), tr("Connected to %1 again.").arg(location),
                             DesktopNotifications::Kind::information);
    });
}
