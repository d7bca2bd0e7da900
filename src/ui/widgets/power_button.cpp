/*
 * Draws a round connect button whose colours fade from one connection status to the next.
 * setStatus drives it: it retargets three colour animations, swaps the fixed time label for a
 * running timer while connected, and renews the accessible name. Each animation step asks for a
 * repaint, and paintEvent reads the animations' current colours and paints from the outer glow
 * inwards. The time is a child label on top of the painting, placed by placeTime.
 */
#include "ui/widgets/power_button.h"

#include "ui/focus_frame.h"
#include "ui/theme.h"
#include "ui/widgets/connection_timer.h"
#include "ui/widgets/status_style.h"

#include <QLabel>
#include <QPainter>
#include <QRadialGradient>

namespace {
constexpr int kAnimationMs = 400;
// Both are diameters: the ring's outer edge and the filled circle.
constexpr int kRing = 200;
constexpr int kFill = 150;

} // namespace

PowerButton::PowerButton(Store &store, QWidget *parent)
    : QAbstractButton(parent), m_store(store), m_fixedTime(new QLabel(QStringLiteral("00:00:00"), this))
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus); // a click gives no focus; Tab does
    // The focus frame goes round the ring, not the glow around it.
    FocusFrame::setInset(*this, (sizeHint().width() - kRing) / 2);
    FocusFrame::setRadius(*this, kRing / 2);
    m_fixedTime->setFont(theme::poppins(12, QFont::Bold));
    m_fixedTime->setAlignment(Qt::AlignCenter);
    m_fixedTime->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QVariantAnimation *animation : {&m_ring, &m_outerGlow, &m_innerGlow}) {
        animation->setDuration(kAnimationMs);
        connect(animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    m_ringTarget = statusColor(m_status);
    m_outerGlowTarget = m_ringTarget;
    m_innerGlowTarget = theme::red;
    // Equal start and end values give each animation a valid current colour before it has ever
    // run, which the first paint reads.
    m_ring.setStartValue(m_ringTarget);
    m_ring.setEndValue(m_ringTarget);
    m_outerGlow.setStartValue(m_outerGlowTarget);
    m_outerGlow.setEndValue(m_outerGlowTarget);
    m_innerGlow.setStartValue(m_innerGlowTarget);
    m_innerGlow.setEndValue(m_innerGlowTarget);
    setAccessibleName(label());
    placeTime();
}

QString PowerButton::label() const
{
    switch (m_status) {
    case ConnectionStatus::connected:
        return tr("Disconnect");
    case ConnectionStatus::connecting:
        return tr("Connecting");
    // The remaining states, disconnecting among them, read as "Connect".
    default:
        return tr("Connect");
    }
}

QString PowerButton::timeText() const
{
    return m_timer ? m_timer->text() : m_fixedTime->text();
}

// Fades from the colour on screen now to the new one. A call with the target already set returns
// early, so repeating a status does not restart a fade.
void PowerButton::animate(QVariantAnimation &animation, QColor &target, const QColor &to)
{
    if (target == to)
        return;
    // Read before the start value is replaced. A change halfway through a fade goes on from the
    // mixed colour instead of jumping to an end.
    const QVariant from = animation.currentValue().isValid() ? animation.currentValue() : QVariant(target);
    target = to;
    animation.stop();
    animation.setStartValue(from);
    animation.setEndValue(to);
    animation.start();
}

void PowerButton::setStatus(ConnectionStatus status)
{
    // Taken before m_status is overwritten: only the step into connected makes a timer, and a
    // repeated connected keeps the one that is running.
    const bool wasConnected = m_status == ConnectionStatus::connected;
    m_status = status;
    animate(m_ring, m_ringTarget, statusColor(status));
    // No outer glow while disconnecting.
    animate(m_outerGlow, m_outerGlowTarget,
            status == ConnectionStatus::disconnecting ? QColor(Qt::transparent) : statusColor(status));
    animate(m_innerGlow, m_innerGlowTarget, status == ConnectionStatus::connected ? theme::green : theme::red);
    const bool connected = status == ConnectionStatus::connected;
    if (connected && !wasConnected) {
        m_timer = new ConnectionTimer(m_store, this);
        m_timer->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_timer->show();
    } else if (!connected && m_timer) {
        delete m_timer;
        m_timer = nullptr;
    }
    m_fixedTime->setVisible(!m_timer);
    setAccessibleName(label());
    // A timer just created has no geometry yet; this puts it exactly where the fixed label was.
    placeTime();
    update();
}

void PowerButton::placeTime()
{
    // As tall as the face needs (Poppins' line is taller than its digits),
    // centred where the design puts the time.
    const int lineHeight = m_fixedTime->sizeHint().height();
    const QRect line(0, height() / 2 + 39 - lineHeight / 2, width(), lineHeight);
    m_fixedTime->setGeometry(line);
    if (m_timer)
        m_timer->setGeometry(line);
}

void PowerButton::resizeEvent(QResizeEvent *)
{
    placeTime();
}

void PowerButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const QColor ring = m_ring.currentValue().value<QColor>();
    const QColor outer = m_outerGlow.currentValue().value<QColor>();
    const QColor inner = m_innerGlow.currentValue().value<QColor>();

    // Outer glow around the ring.
    QRadialGradient glow(centre, width() / 2.0);
    QColor glowEdge = outer;
    // The same colour at zero alpha, so the glow fades out without shifting towards another hue.
    glowEdge.setAlpha(0);
    QColor glowCore = outer;
    // Scales the alpha instead of setting it: an opaque colour gets 90, and the transparent one
    // used while disconnecting stays at 0.
    glowCore.setAlpha(outer.alpha() * 90 / 255);
    // The ring's radius as a share of the glow's, less a little so that the fade begins under the
    // ring. At a width of 250 this is 0.8 - 0.05 = 0.75.
    glow.setColorAt(kRing / double(width()) - 0.05, glowCore);
    glow.setColorAt(1.0, glowEdge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(rect());

    // The thick ring.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ring, 6));
    // The pen straddles its path: radius 97 with a 6 px pen covers 94 to 100, so the outer edge
    // matches kRing.
    painter.drawEllipse(centre, kRing / 2.0 - 3, kRing / 2.0 - 3);

    // Inner glow, then the filled circle.
    QRadialGradient innerGlow(centre, kFill / 2.0 + 14);
    QColor innerCore = inner;
    innerCore.setAlpha(110);
    QColor innerEdge = inner;
    innerEdge.setAlpha(0);
    // The glow's radius is 89, so the fade starts at about 71, hidden under the filled circle of
    // radius 75 drawn next.
    innerGlow.setColorAt(0.8, innerCore);
    innerGlow.setColorAt(1.0, innerEdge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(innerGlow);
    painter.drawEllipse(centre, kFill / 2.0 + 14, kFill / 2.0 + 14);
    painter.setBrush(ring.darker(130));
    painter.drawEllipse(centre, kFill / 2.0, kFill / 2.0);

    // Power icon and label.
    const QPixmap icon = theme::iconPixmap(QStringLiteral("power_settings_new"), Qt::white, 44);
    // The 44 px icon is centred across and ends 8 px above the centre; the label's box runs from 4
    // above to 22 below it, which leaves the time its place underneath.
    painter.drawPixmap(QPointF(centre.x() - 22, centre.y() - 52), icon);
    painter.setPen(Qt::white);
    painter.setFont(theme::poppins(12, QFont::DemiBold));
    painter.drawText(QRectF(0, centre.y() - 4, width(), 26), Qt::AlignCenter, label());
}
