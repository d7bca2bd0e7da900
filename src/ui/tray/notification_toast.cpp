/*
 * Shows one notification at a time in a frameless window that is reused for each new text. The
 * constructor builds the labels and the hide timer once; present() then fills them, sizes and
 * places the window, shows it and starts the countdown. The timer or a click hides the window
 * without destroying it. The background is translucent, so paintEvent draws the whole card itself,
 * with its border taken from the m_warning that present() stored.
 */
#include "ui/tray/notification_toast.h"

#include "ui/theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 340;
constexpr int kMargin = 16;
} // namespace

NotificationToast::NotificationToast(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_icon(new QLabel), m_title(new QLabel), m_body(new QLabel)
{
    setObjectName(QStringLiteral("notificationToast"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground); // the rounded corners
    setFixedWidth(kWidth);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Colours set here, not left to the palette: a tool tip's palette is the
    // system's pale yellow, on which the theme's white text cannot be read.
    m_title->setObjectName(QStringLiteral("toastTitle"));
    m_title->setFont(theme::poppins(10.5, QFont::DemiBold));
    m_title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_body->setObjectName(QStringLiteral("toastBody"));
    m_body->setFont(theme::poppins(9.5));
    m_body->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme::css(theme::softText)));
    for (QLabel *label : {m_title, m_body}) {
        label->setTextFormat(Qt::PlainText); // a location's name is never markup
        label->setWordWrap(true);
        texts->addWidget(label);
    }
    // The labels were made without a parent; joining the window's layout here makes them its
    // children, which also settles who deletes them.
    row->addLayout(texts, 1);
    m_hide.setSingleShot(true);
    connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
}

void NotificationToast::present(const QString &title, const QString &body, bool warning)
{
    m_warning = warning;
    m_icon->setPixmap(theme::iconPixmap(warning ? QStringLiteral("warning") : QStringLiteral("info"),
                                        warning ? theme::yellow : Qt::white, 22));
    m_title->setText(title);
    m_body->setText(body);
    setAccessibleName(title);
    setAccessibleDescription(body);
    // The width is fixed, so this fits the height to the wrapped text before the window appears.
    adjustSize();
    place();
    show();
    raise();
    // Starting a running timer restarts it, so a text that replaces another gets its full 6
    // seconds.
    m_hide.start(kShownMs);
}

void NotificationToast::place()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // QRect::right() is the last pixel inside, hence the + 1. With an available area of 1920
    // pixels from 0, right() is 1919 and x becomes 1564; the window then covers 1564 to 1903 and
    // leaves 16 pixels free.
    move(room.right() - width() - kMargin + 1, room.top() + kMargin);
}

void NotificationToast::mousePressEvent(QMouseEvent *)
{
    m_hide.stop();
    hide();
}

void NotificationToast::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset puts the one-pixel border on pixel centres, so it stays sharp and is
    // not cut off at the window's edge.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(card, theme::surface);
    painter.setPen(QPen(m_warning ? theme::yellow : QColor(255, 255, 255, 40), 1));
    painter.drawPath(card);
}
