#pragma once

// What breaks a screen outright, found from the widgets themselves rather
// than from pixels: a text drawn in a face other than the theme's, a text
// that does not fit its box, a widget style other than the theme's, a
// scrolling area that cuts what it cannot scroll to, a scroll bar the
// theme's style did not reach. The
// screenshot tool reports these for every screen it draws, on any platform
// and at any scale factor.
#include <QString>
#include <QStringList>

class QWidget;

namespace lookcheck {

// The style the widgets are drawn with ("fusion"), under the wrapper the
// application's style sheet puts around it.
QString widgetStyleName();

// One line per fault among the visible widgets of window; empty when none.
QStringList faults(const QWidget &window);

// Each visible widget's class, object name and place in the window, one
// per line, so that two scale factors' layouts can be set side by side.
QString layout(const QWidget &window);

} // namespace lookcheck
