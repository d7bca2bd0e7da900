#pragma once

#include "core/notifications.h"

#include <QString>

// Where a plain message shows: along the top of the window, or as a card
// above its bottom edge.
enum class MessagePlace {
    top,
    bottom,
};

// The navigation service's own transient message (3 s).
struct PlainMessage {
    QString title;
    QString message;
    MessageKind kind = MessageKind::information;
    MessagePlace place = MessagePlace::top;
};

// The navigation service, usable from controller code without a view: push,
// replace, replace all, back, and its plain message. Screens are named as
// the screen classes are ("Login", "Bottomnav", ...). Going back while a
// notification or plain message is showing closes that message first.
class Navigator
{
public:
    virtual ~Navigator() = default;
    virtual void push(const QString &screen) = 0;
    virtual void replace(const QString &screen) = 0;
    virtual void replaceAll(const QString &screen) = 0;
    virtual void back() = 0;
    // Leaves the current screen whether or not a message shows.
    virtual void pop() = 0;
    virtual void showPlainMessage(const PlainMessage &message) = 0;
};

// The installed navigator: the window's once it has one, before that the
// stand-in that logs what came too early.
Navigator &navigator();
// nullptr puts the stand-in back.
void installNavigator(Navigator *navigator);
