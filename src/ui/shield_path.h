#pragma once

#include <QPainterPath>

// The shield of the logo (flat top with rounded shoulders, sides curving to
// a point) in a square of the given side; the logo and the tray icons are
// drawn on it.
inline QPainterPath shieldPath(qreal side)
{
    const qreal k = side / 512.0;
    QPainterPath shield;
    shield.moveTo(256 * k, 24 * k);
    shield.cubicTo(330 * k, 70 * k, 400 * k, 84 * k, 460 * k, 84 * k);
    shield.cubicTo(460 * k, 300 * k, 380 * k, 420 * k, 256 * k, 488 * k);
    shield.cubicTo(132 * k, 420 * k, 52 * k, 300 * k, 52 * k, 84 * k);
    shield.cubicTo(112 * k, 84 * k, 182 * k, 70 * k, 256 * k, 24 * k);
    return shield;
}
