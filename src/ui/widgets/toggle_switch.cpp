/*
 * Paints a fixed-size checkable button as a track with a round knob, reading the checked state
 * afresh at each paint.
 */
#include "ui/widgets/toggle_switch.h"

#include "ui/focus_frame.h"
#include "ui/theme.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus); // a click gives no focus; Tab does
    // Needs the fixed size set above: 26 / 2 = 13.
    FocusFrame::setRadius(*this, height() / 2);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? theme::accent : QColor(0x37, 0x41, 0x51));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The track is 44 by 24, so the knob is 18 wide. Its left edge is at 1 + 3 = 4 when off and 45
    // - 18 - 3 = 24 when on.
    const qreal knob = track.height() - 6;
    const qreal x = isChecked() ? track.right() - knob - 3 : track.left() + 3;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
}
