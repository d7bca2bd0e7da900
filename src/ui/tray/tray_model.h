#pragma once

#include "models/protocol_model.h"
#include "ui/widgets/status_style.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class Connection;
class Vpncontroller;

// What the tray shows and does, apart from the tray itself: the icon's
// state, the texts of the tool tip and the menu, the power button's toggle,
// a quit that disconnects first, and the news that protection was lost or
// came back.
class TrayModel : public QObject
{
    Q_OBJECT
public:
    using Icon = StatusIcon;

    explicit TrayModel(Vpncontroller &vpn, QObject *parent = nullptr);

    Icon icon() const;
    QString statusText() const;   // "Connected", "Connecting", "Reconnecting…", "Disconnected", "Blocked"
    QString locationText() const; // "Germany, Frankfurt" (as Home names it) or "No location selected"
    QString toggleText() const;   // "Connect" or "Disconnect"
    QString toolTip() const;

    Vpncontroller &vpn() const { return m_vpn; }


    // The power button's action.
    void toggle();
    // Disconnects a tunnel that is up, then emits quitReady.
    QCoro::Task<void> quit();

signals:
    void changed();
    // The status left "connected" without the user asking (reconnecting:
    // the client is raising the tunnel again), and came back.
    void protectionLost(const QString &location, bool reconnecting);
    void protectionRestored(const QString &location);
    void quitReady();

private:
    void follow();

    Vpncontroller &m_vpn;
    const Connection &m_connection;
    ConnectionStatus m_last;
    bool m_lost = false;
};

// What closing the window does: while a tunnel is up and a tray is there the
// client stays in the tray; otherwise it quits.
enum class CloseAction { quit, keepInTray };
CloseAction closeActionFor(bool trayAvailable, ConnectionStatus status);
