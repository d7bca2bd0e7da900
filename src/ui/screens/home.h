#pragma once

#include <QWidget>

class PowerButton;
class QLabel;
class QLayout;
class QVBoxLayout;
class Vpncontroller;

// The first tab: the power button, the status of the tunnel, the current
// location, and the favourites (or the server details while connected).
class Home : public QWidget
{
    Q_OBJECT
public:
    explicit Home(Vpncontroller &vpn, QWidget *parent = nullptr);

    PowerButton *powerButton() const { return m_power; }

private:
    void refresh();
    QWidget *buildServerCard();
    QWidget *buildBottomSection();
    QWidget *buildFavoritesRow();
    QWidget *buildNoServersCard();
    QLayout *buildServerDetails();
    QWidget *_buildServerDetailCard(const QColor &accent, const QString &icon, const QString &title,
                                    const QString &value);
    void openFavorite(qint64 id);

    Vpncontroller &m_vpn;
    PowerButton *m_power;
    QWidget *m_panel;
    QLabel *m_security;
    QVBoxLayout *m_panelLayout;
    QVBoxLayout *m_lowerLayout;
    QWidget *m_serverCard = nullptr;
    QWidget *m_lower = nullptr;
};
