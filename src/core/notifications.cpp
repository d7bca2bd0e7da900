/*
 * Passes messages on as a signal of one shared object, so the code that reports something needs no
 * view at hand.
 */
#include "core/notifications.h"

Notifications &Notifications::instance()
{
    static Notifications notifications;
    return notifications;
}

void showCustomSnackBar(MessageKind kind, const QString &title, const QString &message)
{
    emit Notifications::instance().snackBarRequested(kind, title, message);
}

void showErrorSnackBar(const QString &title, const QString &message)
{
    showCustomSnackBar(MessageKind::error, title, message);
}
