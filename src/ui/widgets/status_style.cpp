#include "ui/widgets/status_style.h"

#include "ui/theme.h"

#include <QCoreApplication>

class StateLookTexts
{
    Q_DECLARE_TR_FUNCTIONS(StateLookTexts)
};

StateLook lookOf(ShownState state)
{
    using T = StateLookTexts;
    const QString notSecure = T::tr("Your connection is not secure");
    switch (state) {
    case ShownState::connected:
        return {T::tr("Connected"), T::tr("Disconnect"), T::tr("Your connection is secure"),
                theme::green, Qt::white, theme::green, false, StatusIcon::connected};
    case ShownState::connecting:
        return {T::tr("Connecting"), T::tr("Connecting"), notSecure,
                theme::yellow, Qt::black, theme::red, false, StatusIcon::connecting};
    case ShownState::reconnecting:
        // The tunnel is gone or silent, and nothing holds the traffic back.
        return {T::tr("Reconnecting…"), T::tr("Reconnecting…"), T::tr("Not protected until the VPN is back"),
                theme::yellow, Qt::black, theme::red, true, StatusIcon::reconnecting};
    case ShownState::reconnectingHeld:
        // The kill switch's rules let nothing out but the tunnel's own.
        return {T::tr("Reconnecting…"), T::tr("Reconnecting…"), T::tr("Blocked until the VPN is back"),
                theme::yellow, Qt::black, theme::yellow, true, StatusIcon::reconnecting};
    case ShownState::disconnecting:
    case ShownState::disconnected:
        break;
    }
    return {T::tr("Disconnected"), T::tr("Connect"), notSecure,
            theme::red, Qt::white, theme::red, false, StatusIcon::disconnected};
}
