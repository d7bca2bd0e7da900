/*
 * Shows the selected location and the VPN status, and passes button presses on to the controller.
 * The panel keeps no state of its own: a click calls the controller, and the controller's signals
 * lead back to refresh(), which reads everything anew.
 */
#include "ui/connection_panel.h"

#include "controller/vpn_controller.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The controller is held by reference, so it must outlive the panel.
ConnectionPanel::ConnectionPanel(Vpncontroller &vpn, QWidget *parent)
    : QWidget(parent),
      m_vpn(vpn),
      m_location(new QLabel(this)),
      m_status(new QLabel(this)),
      m_power(new QPushButton(this)),
      m_next(new QPushButton(tr("Next location"), this))
{
    setObjectName(QStringLiteral("ConnectionPanel"));
    m_power->setObjectName(QStringLiteral("PowerButton"));
    m_status->setObjectName(QStringLiteral("ConnectionStatus"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    for (QWidget *w : {static_cast<QWidget *>(m_location), static_cast<QWidget *>(m_status)}) {
        static_cast<QLabel *>(w)->setAlignment(Qt::AlignCenter);
        layout->addWidget(w);
    }
    layout->addWidget(m_power);
    layout->addWidget(m_next);
    layout->addStretch();

    connect(m_power, &QPushButton::clicked, this, [this] { m_vpn.toggleVpn(); });
    connect(m_next, &QPushButton::clicked, this, [this] {
        const auto count = m_vpn.serverResponse().servers.size();
        // An empty list makes the click do nothing and keeps the modulo from dividing by zero.
        // With three servers index 2 wraps to 0; an index of -1 gives 0 as well.
        if (count > 0)
            m_vpn.changeCountry(int((m_vpn.selectedServerIndex() + 1) % count));
    });
    for (auto signal : {&Vpncontroller::connectionStatusChanged, &Vpncontroller::serverResponseChanged,
                        &Vpncontroller::selectedServerIndexChanged})
        connect(&m_vpn, signal, this, &ConnectionPanel::refresh);
    // The signals only tell of changes, so the first texts are read here.
    refresh();
}

void ConnectionPanel::refresh()
{
    const MainServerList &locations = m_vpn.serverResponse().servers;
    const int index = m_vpn.selectedServerIndex();
    m_location->setText(index >= 0 && index < locations.size() ? locations.at(index)->name : tr("No location"));
    m_status->setText(toText(m_vpn.connectionStatus()));
    // An attempt still under way counts as up, so the button reads Disconnect while connecting.
    const bool up = m_vpn.connectionStatus() == ConnectionStatus::connected
        || m_vpn.connectionStatus() == ConnectionStatus::connecting;
    m_power->setText(up ? tr("Disconnect") : tr("Connect"));
    m_power->setEnabled(m_vpn.connectionStatus() != ConnectionStatus::disconnecting);
}
