/*
 * Builds a settings row as one button whose icon, texts and arrow are child widgets in a layout,
 * while the button itself paints just the card behind them. The constructor sets everything up for
 * a pressable row; setTrailing() then exchanges the arrow for a control and takes the pointer and
 * focus hints off the card.
 */
#include "ui/widgets/settings_tile.h"

#include "ui/focus_frame.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QVBoxLayout>

SettingsTile::SettingsTile(const QString &icon, const QColor &color, const QString &title, const QString &subtitle,
                           QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // paintEvent() does not draw the button's text; the title is seen through its own label below.
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setFocusPolicy(Qt::TabFocus); // a click gives no focus; Tab does
    FocusFrame::setRadius(*this, 14);
    setMinimumHeight(72);
    // A button is one line high by default; a tile grows by the lines its
    // subtitle wraps to.
    QSizePolicy policy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(14);
    auto *square = new QLabel(this);
    square->setFixedSize(40, 40);
    square->setAlignment(Qt::AlignCenter);
    QColor soft = color;
    soft.setAlpha(38);
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(theme::css(soft)));
    square->setPixmap(theme::iconPixmap(icon, color, 22));
    layout->addWidget(square);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setFont(theme::poppins(11, QFont::DemiBold));
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        m_subtitle = new QLabel(subtitle, this);
        m_subtitle->setFont(theme::poppins(8.5));
        m_subtitle->setStyleSheet(QStringLiteral("color: rgba(255,255,255,150);"));
        // Never wider than the card: a line too long wraps (and the look
        // check reports it clipped) instead of widening the page past the
        // window.
        m_subtitle->setWordWrap(true);
        texts->addWidget(m_subtitle);
    }
    layout->addLayout(texts, 1);

    auto *arrow = new QLabel(this);
    arrow->setPixmap(theme::iconPixmap(QStringLiteral("arrow_forward_ios"), QColor(255, 255, 255, 120), 16));
    m_arrow = arrow;
    layout->addWidget(arrow);
    // Runs once all the labels exist, so the mouse reaches the tile through them. A control added
    // later by setTrailing() is not touched and gets its own clicks.
    for (QLabel *label : findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsTile::setTrailing(QWidget *control)
{
    // replaceWidget() hands back the old layout item, which the caller must delete; that does not
    // delete the widget, so the arrow goes separately. The layout makes the control a child of the
    // tile, and m_arrow then points to it, so another call would replace and delete that control.
    delete layout()->replaceWidget(m_arrow, control);
    delete m_arrow;
    m_arrow = control;
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
}

void SettingsTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(card, theme::surface);
}

void SettingsTile::setSubtitle(const QString &subtitle)
{
    // The label is null when the tile was built with an empty subtitle; then just the accessible
    // description changes.
    if (m_subtitle)
        m_subtitle->setText(subtitle);
    setAccessibleDescription(subtitle);

}
