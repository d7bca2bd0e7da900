/*
 * Paints the tray picture for a state, a coloured shield under a white power mark, at each size
 * the icon carries.
 */
#include "ui/tray/tray_icons.h"

#include "ui/shield_path.h"
#include "ui/theme.h"

#include <QPainter>

namespace {

QColor fillFor(TrayModel::Icon state)
{
    switch (state) {
    case TrayModel::Icon::connected:
        return theme::green;
    case TrayModel::Icon::connecting:
        return theme::yellow;
    case TrayModel::Icon::blocked:
        return theme::red;
    case TrayModel::Icon::disconnected:
        break;
    }
    return QColor(0x9C, 0xA3, 0xAF);
}

} // namespace

QPixmap trayPixmap(TrayModel::Icon state, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on a 64-unit square; at size 16 the scale is 0.25.
    painter.scale(size / 64.0, size / 64.0);

    painter.setPen(Qt::NoPen);
    painter.setBrush(fillFor(state));
    painter.drawPath(shieldPath(64));

    // The power mark, as on the power button.
    QPen pen(Qt::white, 5.5, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. From 125 degrees
    // over 290 the arc ends at 55, leaving a 70-degree gap at the top for the line.
    painter.drawArc(QRectF(19, 20, 26, 26), 125 * 16, 290 * 16);
    painter.drawLine(QPointF(32, 15), QPointF(32, 31));
    return pixmap;
}

QIcon trayIcon(TrayModel::Icon state)
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(trayPixmap(state, size));
    return icon;
}
