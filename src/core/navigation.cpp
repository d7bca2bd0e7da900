#include "core/navigation.h"

#include "core/notifications.h"

namespace {
Navigator *g_installed = nullptr;
}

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

RecordingNavigator &standInNavigator()
{
    static RecordingNavigator navigator;
    return navigator;
}

Navigator &navigator()
{
    return g_installed ? *g_installed : standInNavigator();
}

void installNavigator(Navigator *navigator)
{
    g_installed = navigator;
}
