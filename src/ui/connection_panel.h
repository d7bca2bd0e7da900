#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class Vpncontroller;

// A plain connection panel shown until the full set of screens arrives: the
// selected location, the connection status and one connect button.
class ConnectionPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectionPanel(Vpncontroller &vpn, QWidget *parent = nullptr);

private:
    void refresh();

    Vpncontroller &m_vpn;
    QLabel *m_location;
    QLabel *m_status;
    QPushButton *m_power;
    QPushButton *m_next;
};
