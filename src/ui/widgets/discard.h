#pragma once

#include <QWidget>

// Takes a rebuilt part out of its view at once and deletes it once control
// is back in the event loop (the part may hold the button being pressed).
inline void discardWidget(QWidget *widget)
{
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}
