#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class AuthController;
class Vpncontroller;

// One entry of the bottom bar: a 22 px tinted icon over its label.
class BottomNavItem : public QAbstractButton
{
    Q_OBJECT
public:
    BottomNavItem(const QString &iconAsset, const QString &label, QWidget *parent = nullptr);

    bool active() const { return m_active; }
    void setActive(bool active);
    QSize sizeHint() const override { return {100, 64}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPixmap m_icon;
    bool m_active = false;
};

// The signed-in frame: Home, Server or Settings above a bar that switches
// between them through Vpncontroller's tabIndex. Only the shown tab's
// screen exists; showing a tab again builds it afresh.
class Bottomnav : public QWidget
{
    Q_OBJECT
public:
    Bottomnav(Vpncontroller &vpn, AuthController &auth, QWidget *parent = nullptr);

    QWidget *body() const { return m_body; }
    QList<BottomNavItem *> items() const { return m_items; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showTab();

    Vpncontroller &m_vpn;
    AuthController &m_auth;
    QPointer<QWidget> m_body;
    QWidget *m_bodyHost;
    QList<BottomNavItem *> m_items;
    bool m_settingsRestored = false;
};
