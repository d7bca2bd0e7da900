#pragma once

#include "models/protocol_model.h"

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
    // blocked: disconnected, with the tunnel service's rules holding, so
    // nothing gets out until a connect.
    enum class Icon { disconnected, connecting, connected, blocked };

    explicit TrayModel(Vpncontroller &vpn, QObject *parent = nullptr);

    Icon icon() const;
    QString statusText() const;   // "Connected", "Connecting", "Reconnecting", "Disconnected", "Blocked: ..."
    QString locationText() const; // "Germany, Frankfurt" or "No location selected"
    QString toggleText() const;   // "Connect" or "Disconnect"
    QString toolTip() const;

    // The menu's two start options: starting with the session (in the tray),
    // and connecting to the saved location when the client starts.
    bool startsAtLogin() const;
    void setStartsAtLogin(bool on);
    bool connectsOnStart() const;
    void setConnectsOnStart(bool on);

    // The power button's action.
    void toggle();
    // Disconnects a tunnel that is up, then emits quitReady.
    QCoro::Task<void> quit();

signals:
    void changed();
    // A start option changed, or could not be changed.
    void startOptionsChanged();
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

// A location's name as a tray notification carries it: escaped where the
// notification servers read markup (the freedesktop ones on Linux), so a
// name is never taken for formatting or a link; as it is on Windows, whose
// notifications show plain text.
QString notificationSafe(const QString &text);

// What closing the window does: while a tunnel is up and a tray is there the
// client stays in the tray; otherwise it quits.
enum class CloseAction { quit, keepInTray };
CloseAction closeActionFor(bool trayAvailable, ConnectionStatus status);
