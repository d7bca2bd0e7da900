#include "core/notifications.h"

Notifications &Notifications::instance()
{
    static Notifications notifications;
    return notifications;
}

void showCustomSnackBar(const QString &icon, const QString &title, const QString &message, const QString &color)
{
    emit Notifications::instance().snackBarRequested(icon, title, message, color);
}

void showErrorSnackBar(const QString &title, const QString &message)
{
    showCustomSnackBar(QStringLiteral("error"), title, message, Notifications::errorColor());
}
