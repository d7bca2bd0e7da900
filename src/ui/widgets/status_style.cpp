/*
 * Maps a connection status to a theme colour and a translated word, one switch for each; a status
 * without a case of its own gets red and "Disconnected".
 */
#include "ui/widgets/status_style.h"

#include "ui/theme.h"

#include <QObject>

QColor statusColor(ConnectionStatus status)
{
    switch (status) {
    case ConnectionStatus::connected:
        return theme::green;
    case ConnectionStatus::connecting:
        return theme::yellow;
    default:
        return theme::red;
    }
}

QString statusWord(ConnectionStatus status)
{
    switch (status) {
    case ConnectionStatus::connected:
        return QObject::tr("Connected");
    case ConnectionStatus::connecting:
        return QObject::tr("Connecting");
    default:
        return QObject::tr("Disconnected");
    }
}
