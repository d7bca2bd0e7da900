#pragma once

class QApplication;
class QWidget;

// Focus frames for keyboard users only, as Windows draws focus rectangles
// only once a key has been used: from a Tab (or Shift+Tab) until the next
// mouse click, the control with the focus is framed (ui/focus_frame.h);
// at any other time none is. So a click, or focus that moves because a
// screen was rebuilt, shows no frame, and a keyboard user always sees
// where they are. Controls draw no focus marks of their own, and the
// widget style draws none either (theme.cpp).
namespace keyboardfocus {

// Started once, by the theme.
void watch(QApplication &app);

// Whether widget has the focus and the user is on the keyboard.
bool hasKeyboardFocus(const QWidget &widget);

} // namespace keyboardfocus
