#pragma once

#include <QWidget>

class AuthController;
class QAbstractButton;
class QLabel;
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
    SettingsTile *tile(const QString &title) const;

private:
    Vpncontroller &m_vpn;
    AuthController &m_auth;
    QLabel *m_account;
    QAbstractButton *m_switch;
    QList<SettingsTile *> m_tiles;
};
