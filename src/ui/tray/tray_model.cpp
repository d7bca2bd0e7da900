#include "ui/tray/tray_model.h"

#include "controller/vpn_controller.h"
#include "core/detached.h"

#include <QPointer>

TrayModel::TrayModel(Vpncontroller &vpn, QObject *parent)
    : QObject(parent), m_vpn(vpn), m_connection(vpn.connection()), m_last(m_connection.connectionStatus())
{
    connect(&m_connection, &Connection::connectionStatusChanged, this, &TrayModel::follow);
    connect(&m_connection, &Connection::connectRequestedChanged, this, &TrayModel::follow);
    connect(&m_connection, &Connection::shownStateChanged, this, &TrayModel::changed);
    connect(&m_connection, &Connection::currentHostChanged, this, &TrayModel::changed);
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
        m_lost = true;
        emit protectionLost(locationText(), m_connection.phase() == ConnectionPhase::reconnecting);
    } else if (m_lost && now == ConnectionStatus::connected) {
        m_lost = false;
        emit protectionRestored(locationText());
    } else if (m_lost && !m_connection.connectRequested()) {
        m_lost = false;
    }
    if (before != now)
        emit changed();
}

TrayModel::Icon TrayModel::icon() const
{
    return lookOf(m_connection.shownState()).icon;
}

QString TrayModel::statusText() const
{
    return lookOf(m_connection.shownState()).word;
}

QString TrayModel::locationText() const
{
    const MainServerList &locations = m_vpn.catalogue().serverResponse().servers;
    const Vpncontroller::Place place = m_vpn.shownPlace();
    if (place.location < 0 || place.location >= locations.size())
        return tr("No location selected");
    const MainServerPtr &location = locations.at(place.location);
    const int sub = place.subLocation;
    if (sub < 0 || size_t(sub) >= location->subServers.size())
        return location->name;
    return location->name + QStringLiteral(", ") + location->subServers.at(size_t(sub)).displayName();
}

QString TrayModel::toggleText() const
{
    return isDown(m_connection.phase()) ? tr("Connect") : tr("Disconnect");
}

QString TrayModel::toolTip() const
{
    const StateLook look = lookOf(m_connection.shownState());
    if (look.securityInToolTip)
        return QStringLiteral("Brontavia: %1\n%2\n%3").arg(look.word, look.securityLine, locationText());
    return QStringLiteral("Brontavia: %1\n%2").arg(look.word, locationText());
}

void TrayModel::toggle()
{
    // Started, not awaited, as the power button does; the status tells the rest.
    detached(&m_vpn, &Vpncontroller::toggleVpn);
}

QCoro::Task<void> TrayModel::quit()
{
    QPointer<TrayModel> self(this);
    const ConnectionStatus status = m_connection.connectionStatus();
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
