// Settings: "Always require VPN" and "Allow local network", two switches
// beside the kill switch. The tunnel service keeps both; each switch shows
// what the service says holds, and a flip asks the service.
#include "ui/screens/setting.h"

#include "controller/vpn_controller.h"
#include "core/detached.h"
#include "ui/theme.h"
#include "ui/widgets/settings_tile.h"
#include "ui/widgets/toggle_switch.h"

#include <QVBoxLayout>

namespace {


} // namespace

void Setting::addProtectionTiles(QVBoxLayout *column)
{
    Connection &connection = m_vpn.connection();
    struct Row {
        const char *icon;
        QColor color;
        QString title;
        QString subtitle;
        QAbstractButton **button;
        bool (Connection::*holds)() const;
        QCoro::Task<void> (Connection::*toggle)();
        const char *name;
    };
    const Row rows[] = {
        {"lock", theme::red, tr("Always require VPN"), tr("Block internet whenever the VPN is not connected"),
         &m_alwaysRequireVpn, &Connection::alwaysRequireVpn, &Connection::toggleAlwaysRequireVpn,
         "alwaysRequireVpnSwitch"},
        {"public", theme::teal, tr("Allow local network"), tr("Reach printers and devices on your own network"),
         &m_localNetwork, &Connection::localNetwork, &Connection::toggleLocalNetwork, "localNetworkSwitch"},
    };
    for (const Row &row : rows) {
        SettingsTile *tile = addTile(column, QString::fromLatin1(row.icon), row.color, row.title, row.subtitle);
        auto *toggle = new ToggleSwitch;
        toggle->setObjectName(QString::fromLatin1(row.name));
        toggle->setAccessibleName(row.title);
        tile->setTrailing(toggle);
        *row.button = toggle;
        const auto holds = row.holds;
        toggle->setChecked((connection.*holds)());
        connect(&connection, &Connection::protectionChanged, toggle,
                [toggle, holds, &connection] { toggle->setChecked((connection.*holds)()); });
        // As with the kill switch, the switch only shows what holds: any
        // change that does not match it is the user's, and goes to the service.
        const auto flip = row.toggle;
        connect(toggle, &QAbstractButton::toggled, this, [toggle, holds, flip, &connection](bool checked) {
            if (checked == (connection.*holds)())
                return;
            toggle->setChecked((connection.*holds)());
            detached(&connection, flip);
        });
    }
}
