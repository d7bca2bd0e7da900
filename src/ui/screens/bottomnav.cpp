/*
 * Shows one of three screens above a bar of three buttons. A click only sets the tab index on
 * Vpncontroller; its tabIndexChanged signal then leads to showTab, which lights the matching
 * button and replaces the screen. Other code can therefore switch tabs by the same index, as
 * Home's server card does. The first showing of the frame also starts the auto-connect and
 * kill-switch calls.
 */
#include "ui/screens/bottomnav.h"

#include "core/detached.h"
#include "controller/vpn_controller.h"
#include "ui/screens/home.h"
#include "ui/screens/server.h"
#include "ui/screens/setting.h"
#include "ui/theme.h"
#include "ui/widgets/discard.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

BottomNavItem::BottomNavItem(const QString &iconAsset, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_icon(QPixmap::fromImage(theme::bundledImage(iconAsset)))
{
    // paintEvent draws this text itself, as QAbstractButton paints nothing of its own.
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus); // a click gives no focus; Tab does
}

void BottomNavItem::setActive(bool active)
{
    m_active = active;
    update();
}

void BottomNavItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor tint = m_active ? theme::accent : QColor(Qt::white);
    // Centres the icon: in an item 100 px wide it starts at 39. It ends at 34 px from the top,
    // which leaves 6 px before the label at 40.
    painter.drawPixmap((width() - 22) / 2, 12, theme::tinted(m_icon, tint, 22));
    QColor labelColor = m_active ? theme::accent : QColor(255, 255, 255, 153);
    painter.setPen(labelColor);
    painter.setFont(theme::inter(12, QFont::Medium));
    painter.drawText(QRect(0, 40, width(), 26), Qt::AlignHCenter | Qt::AlignTop, text());
}

namespace {
// The bar: #1F2937 with rounded top corners.
class BottomBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The shape reaches 24 px below the widget, so its lower curves fall outside and only the
        // top corners look round. At a height of 80 it ends at 104, and its curves begin at 80.
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 24), 24, 24);
        painter.fillPath(path, theme::barBackground);
    }
};
} // namespace

Bottomnav::Bottomnav(Vpncontroller &vpn, AuthController &auth, QWidget *parent)
    : QWidget(parent), m_vpn(vpn), m_auth(auth), m_bodyHost(new QWidget)
{
    setAutoFillBackground(true);
    QPalette frame = palette();
    frame.setColor(QPalette::Window, theme::frameBackground);
    setPalette(frame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *hostLayout = new QVBoxLayout(m_bodyHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bodyHost, 1);

    auto *bar = new BottomBar;
    bar->setFixedHeight(80);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 6);
    const QString assets[] = {QStringLiteral(":/assets/home.png"), QStringLiteral(":/assets/SVGRepo_iconCarrier (36).png"),
                              QStringLiteral(":/assets/SVGRepo_iconCarrier (38).png")};
    const QString labels[] = {tr("Home"), tr("Server"), tr("Settings")};
    // The position in this loop is the tab index: it must agree with the cases in showTab, which
    // also lights the items by their place in m_items.
    for (int index = 0; index < 3; ++index) {
        auto *item = new BottomNavItem(assets[index], labels[index]);
        connect(item, &QAbstractButton::clicked, this, [this, index] { m_vpn.setTabIndex(index); });
        row->addWidget(item, 1);
        m_items.append(item);
    }
    layout->addWidget(bar);

    connect(&vpn, &Vpncontroller::tabIndexChanged, this, &Bottomnav::showTab);
    showTab();
}

void Bottomnav::showTab()
{
    const int tab = m_vpn.tabIndex();
    for (int index = 0; index < m_items.size(); ++index)
        m_items.at(index)->setActive(index == tab);
    // The change may come from a button inside the old screen. A plain delete here could destroy
    // that button during its own click.
    if (m_body)
        discardWidget(m_body);
    QWidget *screen = nullptr;
    switch (tab) {
    case 1:
        screen = new Server(m_vpn);
        break;
    case 2:
        screen = new Setting(m_vpn, m_auth);
        break;
    // Tab 0 and any index without a case show Home; for an index such as 5 no item is lit.
    default:
        screen = new Home(m_vpn);
        break;
    }
    m_body = screen;
    m_bodyHost->layout()->addWidget(screen);
}

void Bottomnav::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, but these calls belong to the first
    // one. The flag is this frame's own, so a newly made Bottomnav runs them again.
    if (m_settingsRestored)
        return;
    m_settingsRestored = true;
    // After the first picture: the auto-connect and kill-switch settings.
    QTimer::singleShot(0, this, [this] {
        detached(&m_vpn, &Vpncontroller::autoConnect);
        detached(&m_vpn.connection(), &Connection::killSwitch);
    });
}
