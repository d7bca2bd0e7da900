/*
 * Navigation calls become edits of a string list, with one flag shared by plain messages and snack
 * bars that the next back step consumes before a screen is removed.
 */
#include "support/recording_navigator.h"

#include "core/notifications.h"

RecordingNavigator::RecordingNavigator()
{
    connect(&Notifications::instance(), &Notifications::snackBarRequested, this, [this] { messageShowing = true; });
}

void RecordingNavigator::push(const QString &screen)
{
    stack.append(screen);
}

void RecordingNavigator::replace(const QString &screen)
{
    if (!stack.isEmpty())
        stack.removeLast();
    stack.append(screen);
}

void RecordingNavigator::replaceAll(const QString &screen)
{
    stack = {screen};
}

void RecordingNavigator::back()
{
    // With two screens and a message showing, the first back only clears the flag and the second
    // removes the top screen; pop() ignores the flag.
    if (messageShowing) {
        messageShowing = false;
        return;
    }
    if (stack.size() > 1)
        stack.removeLast();
}

void RecordingNavigator::pop()
{
    if (stack.size() > 1)
        stack.removeLast();
}

void RecordingNavigator::showPlainMessage(const PlainMessage &message)
{
    plainMessages.append(message);
    messageShowing = true;
}

RecordingNavigator &recordingNavigator()
{
    static RecordingNavigator navigator;
    installNavigator(&navigator);
    return navigator;
}
