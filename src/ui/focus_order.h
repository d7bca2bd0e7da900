#pragma once

#include <QList>

class QWidget;

// Tab in reading order: top to bottom, left to right, whatever order the
// widgets were made in. A screen that is rebuilt piece by piece (Home's
// cards, a tile added later) would otherwise be walked in the order its
// pieces were created, and the bottom bar, made before any tab's screen,
// would come first.
//
// The order is worked out at each press from where the widgets are: among
// the children of one parent, those whose spans overlap from top to bottom
// form a row, rows go from top to bottom and a row from left to right; a
// child's own controls follow it before its next sibling. A parent is
// therefore walked whole, and positions inside a scrolled page count as
// the page lays them out, not as the scroll shows them.
namespace focusorder {

// The controls Tab stops at under root (shown, enabled, taking Tab focus),
// in that order.
QList<QWidget *> stops(const QWidget &root);

// Moves the focus from the focused control to the next (or previous) stop
// under root, wrapping at the ends, and scrolls it into view. A modal
// layer shown over root (see holdTab) takes the walk instead. False when
// there is no stop to go to.
bool moveFocus(QWidget &root, bool forward);

// Marks layer (a dialog's barrier) as keeping Tab inside it while it shows
// over its parent.
void holdTab(QWidget &layer);

} // namespace focusorder
