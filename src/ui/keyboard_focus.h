#pragma once

#include <QString>

class QApplication;
class QWidget;

// Focus frames for keyboard users only, as Windows draws focus rectangles
// only once a key has been used: from a Tab (or Shift+Tab) until the next
// mouse click, the widget with the focus carries the property
// keyboardFocus = true; at any other time no widget does. So a click, or
// focus that moves because a screen was rebuilt, shows no frame, and a
// keyboard user always sees where they are.
//
// Widgets that paint their own frame ask hasKeyboardFocus(); style sheets
// select on the property:  QPushButton[keyboardFocus="true"] { ... }
namespace keyboardfocus {

// Started once, by the theme.
void watch(QApplication &app);

bool hasKeyboardFocus(const QWidget &widget);

// The style sheet selector of a focused control: "[keyboardFocus=\"true\"]".
inline const QString selector = QStringLiteral("[keyboardFocus=\"true\"]");

} // namespace keyboardfocus
