/*
 * Paints a fixed-size bar from a stored fraction: setValue keeps the number as given and schedules
 * a repaint, and clamping happens only when drawnFraction is read.
 */
#include "ui/widgets/percentage_progress_bar.h"

#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

PercentageProgressBar::PercentageProgressBar(QWidget *parent) : QWidget(parent)
{
    setFixedSize(250, 16);
    setAccessibleName(tr("Progress"));
}

void PercentageProgressBar::setValue(double value)
{
    m_value = value;
    update();
}

double PercentageProgressBar::drawnFraction() const
{
    return std::clamp(m_value, 0.0, 1.0);
}

void PercentageProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const qreal radius = box.height() / 2;
    QPainterPath track;
    track.addRoundedRect(box, radius, radius);
    painter.fillPath(track, QColor(0x1E, 0x1E, 0x1E));
    // The clip keeps the square-cornered fill inside the rounded track; a value of 0.5 fills 125
    // of the 250 px.
    painter.setClipPath(track);
    painter.fillRect(QRectF(0, 0, box.width() * drawnFraction(), box.height()), theme::accent);
}
