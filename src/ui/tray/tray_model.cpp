/*
 * Turns the connection's status, phase and host into the tray's icon, texts and news. The texts
 * and the icon are computed anew at each call, so changed() only tells listeners to read again.
 * The one thing remembered is in follow(): the last status and whether a loss was announced, which
 * together decide when protectionLost and protectionRestored are emitted. Actions are handed to
 * the controller, and quit() waits for the disconnect before it emits quitReady.
 */
#include "ui/tray/tray_model.h"

#include "controller/vpn_controller.h"
#include "core/detached.h"
#include "core/devlog.h"
#include "core/login_start.h"

#include <QCoreApplication>
#include <QPointer>

TrayModel::TrayModel(Vpncontroller &vpn, QObject *parent)
    : QObject(parent), m_vpn(vpn), m_connection(vpn.connection()), m_last(m_connection.connectionStatus())
{
    connect(&m_connection, &Connection::connectionStatusChanged, this, &TrayModel::follow);
    // Needed besides the status: the request can be withdrawn while the status stays the same, and
    // a pending loss must then be forgotten.
    connect(&m_connection, &Connection::connectRequestedChanged, this, &TrayModel::follow);
    connect(&m_connection, &Connection::currentHostChanged, this, &TrayModel::changed);
    connect(&m_connection, &Connection::protectionChanged, this, &TrayModel::changed);
    connect(&vpn, &Vpncontroller::autoConnectEnabledChanged, this, &TrayModel::startOptionsChanged);
    for (auto signal : {&Vpncontroller::selectedServerIndexChanged, &Vpncontroller::selectedSubServerIndexChanged})
        connect(&vpn, signal, this, &TrayModel::changed);
    connect(&vpn.catalogue(), &ServerCatalogue::serverResponseChanged, this, &TrayModel::changed);
}

void TrayModel::follow()
{
    const ConnectionStatus now = m_connection.connectionStatus();
    const ConnectionStatus before = m_last;
    m_last = now;
    // A user's disconnect passes through "disconnecting" and clears the
    // request; a tunnel that drops goes straight on, the request still set.
    // A location change leaves on purpose.
    if (before == ConnectionStatus::connected && now != ConnectionStatus::connected
        && now != ConnectionStatus::disconnecting && m_connection.connectRequested()
        && m_connection.phase() != ConnectionPhase::switching && !m_lost) {
        // From here until the tunnel is back or the request is gone, further status changes
        // announce no second loss. For example, connected to connecting while reconnecting emits
        // protectionLost with true, and the later return to connected emits protectionRestored
        // once.
        m_lost = true;
        emit protectionLost(locationText(), m_connection.phase() == ConnectionPhase::reconnecting);
    } else if (m_lost && now == ConnectionStatus::connected) {
        m_lost = false;
        emit protectionRestored(locationText());
    } else if (m_lost && !m_connection.connectRequested()) {
        // The request was withdrawn, so a later connect is a fresh one and must not be announced
        // as restored.
        m_lost = false;
    }
    if (before != now)
        emit changed();
}

TrayModel::Icon TrayModel::icon() const
{
    switch (m_connection.connectionStatus()) {
    case ConnectionStatus::connected:
        return Icon::connected;
    case ConnectionStatus::connecting:
    case ConnectionStatus::disconnecting:
        return Icon::connecting;
    case ConnectionStatus::disconnected:
        break;
    }
    // The block is only looked at when disconnected; in the other states the tunnel's own state
    // wins.
    return m_connection.blocked() ? Icon::blocked : Icon::disconnected;
}

QString TrayModel::statusText() const
{
    switch (icon()) {
    case Icon::connected:
        return tr("Connected");
    case Icon::connecting:
        return m_connection.phase() == ConnectionPhase::reconnecting ? tr("Reconnecting") : tr("Connecting");
    case Icon::blocked:
        return tr("Blocked: connect to go online");
    case Icon::disconnected:
        break;
    }
    return tr("Disconnected");
}

QString TrayModel::locationText() const
{
    // Under way, the place the tunnel goes to; otherwise the selection.
    const MainServerList &locations = m_vpn.catalogue().serverResponse().servers;
    const ChosenHost &host = m_connection.currentHost();
    // The host's index is checked against the current list, which can be replaced while a tunnel
    // is under way. If it does not fit, both the location and the sub-location come from the
    // selection, never one from each.
    const bool followHost = isUnderWay(m_connection.phase()) && host.location >= 0 && host.location < locations.size();
    const int index = followHost ? host.location : m_vpn.selectedServerIndex();
    if (index < 0 || index >= locations.size())
        return tr("No location selected");
    const MainServerPtr &location = locations.at(index);
    const int sub = followHost ? host.subLocation : m_vpn.selectedSubServerIndex();
    // Without a valid sub-location the location's name stands alone.
    if (sub < 0 || size_t(sub) >= location->subServers.size())
        return location->name;
    return location->name + QStringLiteral(", ") + location->subServers.at(size_t(sub)).displayName();
}

QString TrayModel::toggleText() const
{
    return icon() == Icon::disconnected || icon() == Icon::blocked ? tr("Connect") : tr("Disconnect");
}

QString TrayModel::toolTip() const
{
    // The two-argument arg() fills both places in one pass, so a "%1" inside a text is not
    // replaced in turn.
    return QStringLiteral("Brontavia: %1\n%2").arg(statusText(), locationText());
}

void TrayModel::toggle()
{
    // Started, not awaited, as the power button does; the status tells the rest.
    detached(&m_vpn, &Vpncontroller::toggleVpn);
}

QCoro::Task<void> TrayModel::quit()
{
    // The model can be destroyed while the disconnect is awaited; the pointer is then null and
    // nothing is emitted.
    QPointer<TrayModel> self(this);
    const ConnectionStatus status = m_connection.connectionStatus();
    // toggleVpn() works both ways, so it is called only while a tunnel is up or coming up;
    // otherwise quitting could start a connection.
    if (status == ConnectionStatus::connected || status == ConnectionStatus::connecting)
        co_await m_vpn.toggleVpn();
    if (self)
        emit quitReady();
}

CloseAction closeActionFor(bool trayAvailable, ConnectionStatus status)
{
    const bool up = status == ConnectionStatus::connected || status == ConnectionStatus::connecting;
    return trayAvailable && up ? CloseAction::keepInTray : CloseAction::quit;
}

bool TrayModel::startsAtLogin() const
{
    return loginstart::isEnabled();
}

void TrayModel::setStartsAtLogin(bool on)
{
    // Registers the path of the running program.
    const Result<> done = loginstart::setEnabled(on, QCoreApplication::applicationFilePath());
    if (!done)
        devlog::warn(lcUi(), QStringLiteral("Start at login could not be changed: ") + done.error());
    // The menu shows what holds now, whether or not the change was made.
    emit startOptionsChanged();
}

bool TrayModel::connectsOnStart() const
{
    return m_vpn.autoConnectEnabled();
}

void TrayModel::setConnectsOnStart(bool on)
{
    detached(&m_vpn, &Vpncontroller::setAutoConnect, on);
}

// Not for texts given to FreedesktopNotifications, which escapes the body itself: escaped twice,
// an ampersand would show as its entity.
QString notificationSafe(const QString &text)
{
#ifdef Q_OS_WIN
    return text;
#else
    return text.toHtmlEscaped();
#endif
}
