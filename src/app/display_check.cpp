/*
 * Takes Windows as having a display at once; elsewhere the arguments are tried before the
 * environment, where an empty variable counts as unset.
 */
#include "app/display_check.h"

#include <QtGlobal>

bool hasADisplay(const QStringList &arguments)
{
#ifdef Q_OS_WIN
    Q_UNUSED(arguments);
    return true;
#else
    if (arguments.contains(QStringLiteral("-platform")) || arguments.contains(QStringLiteral("--platform")))
        return true;
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}
