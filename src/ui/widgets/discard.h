#pragma once

#include <QPointer>
#include <QWidget>

// Takes a rebuilt part out of its view at once and deletes it once control
// is back in the event loop (the part may hold the button being pressed).
inline void discardWidget(QWidget *widget)
{
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// Whether a screen is still on the navigation stack: a screen taken off it
// loses its parent at once, before its deletion.
template <typename T>
bool stillPlaced(const QPointer<T> &screen)
{
    return screen && screen->parentWidget();
}
