#pragma once

#include <QWidget>

class AuthController;
class QAbstractButton;
class QLabel;
class QVBoxLayout;
class SettingsTile;
class Vpncontroller;

// The third tab: the signed-in user, the connection settings, the ways to
// the report, the legal documents and feedback, deletion and logout.
class Setting : public QWidget
{
    Q_OBJECT
public:
    Setting(Vpncontroller &vpn, AuthController &auth, QWidget *parent = nullptr);

    QLabel *accountLine() const { return m_account; }
    QAbstractButton *killSwitch() const { return m_switch; }
    QAbstractButton *alwaysRequireVpn() const { return m_alwaysRequireVpn; }
    QAbstractButton *localNetwork() const { return m_localNetwork; }
    SettingsTile *tile(const QString &title) const;
    // What the protocol tile says: the protocol this platform's client uses.
    static QString protocolNote();

private:
    SettingsTile *addTile(QVBoxLayout *column, const QString &icon, const QColor &color, const QString &title,
                          const QString &subtitle);
    // A tile that opens a screen on top of the main frame.
    void addScreenTile(QVBoxLayout *column, const QString &icon, const QColor &color, const QString &title,
                       const QString &subtitle, const QString &screen);
    QWidget *buildAccountCard();
    void addConnectionTiles(QVBoxLayout *column);
    // "Always require VPN" and "Allow local network", beside the kill switch.
    void addProtectionTiles(QVBoxLayout *column);
    void addStartTiles(QVBoxLayout *column);
    void addLanguageTile(QVBoxLayout *column);
    void addAppsOutsideTile(QVBoxLayout *column);
    QWidget *buildVersionBox();
    Vpncontroller &m_vpn;
    AuthController &m_auth;
    QLabel *m_account;
    QAbstractButton *m_switch;
    QAbstractButton *m_alwaysRequireVpn = nullptr;
    QAbstractButton *m_localNetwork = nullptr;
    QList<SettingsTile *> m_tiles;
};
