/*
 * Maps a shown state to its texts, colours and tray icon. Each call builds a fresh StateLook, so
 * the texts follow the translation installed at that moment, and a caller that keeps one has to
 * ask again after a language change.
 */
#include "ui/widgets/status_style.h"

#include "ui/theme.h"

#include <QCoreApplication>

// Gives the free function below a tr() with a translation context of its own, since it belongs to
// no QObject. Renaming the class changes that context and loses the existing translations.
class StateLookTexts
{
    Q_DECLARE_TR_FUNCTIONS(StateLookTexts)
};

StateLook lookOf(ShownState state)
{
    const QString notSecure = StateLookTexts::tr("Your connection is not secure");
    const QString reconnecting = StateLookTexts::tr("Reconnecting…");
    // The rows are filled by position, in the order of StateLook's fields. Two neighbouring
    // colours swapped by mistake would still compile.
    switch (state) {
    case ShownState::connected:
        return {StateLookTexts::tr("Connected"), StateLookTexts::tr("Disconnect"),
                StateLookTexts::tr("Your connection is secure"), theme::green, Qt::white, theme::green, false,
                StatusIcon::connected};
    case ShownState::connecting:
        return {StateLookTexts::tr("Connecting"), StateLookTexts::tr("Connecting"), notSecure, theme::yellow,
                Qt::black, theme::red, false, StatusIcon::connecting};
    case ShownState::reconnecting:
        // The tunnel is gone or silent, and nothing holds the traffic back.
        return {reconnecting, reconnecting, StateLookTexts::tr("Not protected until the VPN is back"), theme::yellow,
                Qt::black, theme::red, true, StatusIcon::reconnecting};
    case ShownState::reconnectingHeld:
        // The kill switch's rules let nothing out but the tunnel's own.
        return {reconnecting, reconnecting, StateLookTexts::tr("Blocked until the VPN is back"), theme::yellow,
                Qt::black, theme::yellow, true, StatusIcon::reconnecting};
    case ShownState::blocked:
        // Nothing is out in the clear, and nothing gets out until a connect.
        return {StateLookTexts::tr("Blocked"), StateLookTexts::tr("Connect"),
                StateLookTexts::tr("Blocked: connect to go online"), theme::red, Qt::white, theme::yellow, true,
                StatusIcon::blocked};
    // Disconnecting has no look of its own: it leaves the switch and gets the disconnected row.
    case ShownState::disconnecting:
    case ShownState::disconnected:
        break;
    }
    return {StateLookTexts::tr("Disconnected"), StateLookTexts::tr("Connect"), notSecure, theme::red, Qt::white,
            theme::red, false, StatusIcon::disconnected};
}
