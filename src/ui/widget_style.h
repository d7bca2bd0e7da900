#pragma once

class QStyle;

// The one widget style everywhere, Fusion, minus the focus marks it draws
// by itself (a dotted rectangle round a check box's text, a highlighted
// outline round a button or a box): the client has one focus frame,
// drawn for keyboard users only (ui/focus_frame.h).
QStyle *makeWidgetStyle();
