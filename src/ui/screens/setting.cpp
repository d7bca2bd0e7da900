/*
 * Builds the settings screen as one scrolling column: an account card, headed groups of tiles, a
 * version box, then the tiles for deleting the account and logging out. The constructor fixes the
 * order, and the helpers append their tiles to the same column and to m_tiles, where tile() later
 * finds them by title. Tiles lead to a screen pushed on the navigator, a dialog, or a plain
 * message. The switches hold no state of their own: they copy the controller's value, and when
 * toggled to something else they go back and pass the request on. The controller's change signal
 * then moves them.
 */
#include "ui/screens/setting.h"

#include "core/build_settings.h"
#include "core/detached.h"
#include "controller/apps_outside_vpn.h"
#include "controller/auth_controller.h"
#include "controller/vpn_controller.h"
#include "core/navigation.h"
#include "ui/language.h"
#include "ui/screens/settings_dialogs.h"
#include "ui/theme.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/scroll_page.h"
#include "ui/widgets/settings_tile.h"
#include "ui/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The @softText name is not Qt style sheet syntax, so the string has to pass through theme::styled
// before the label gets it.
QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(theme::poppins(11, QFont::Bold));
    label->setStyleSheet(theme::styled(QStringLiteral("color: @softText; padding-top: 8px;")));
    return label;
}

// Icon colours for tiles whose colour is not taken from the theme. With no alpha given, QColor
// makes them opaque.
const QColor blue(0x3B, 0x82, 0xF6);
const QColor orange(0xFF, 0x98, 0x00);
const QColor grey(0x9E, 0x9E, 0x9E);
const QColor purple(0x9C, 0x27, 0xB0);
} // namespace

// The account label and the kill switch are created in the initialiser list because
// buildAccountCard() and addConnectionTiles() configure them and place them in layouts while the
// body runs. The order of calls in the body is the order on screen, since the helpers append to
// the end of the column.
Setting::Setting(Vpncontroller &vpn, AuthController &auth, QWidget *parent)
    : QWidget(parent), m_vpn(vpn), m_auth(auth), m_account(plainLabel()), m_switch(new ToggleSwitch)
{
    QVBoxLayout *column = makeScrollColumn(this, QMargins(20, 20, 20, 24), 16);

    auto *title = new QLabel(tr("Settings"));
    title->setFont(theme::poppins(18, QFont::Bold));
    column->addWidget(title);
    column->addWidget(buildAccountCard());

    column->addWidget(heading(tr("Connection Settings")));
    addConnectionTiles(column);

    column->addWidget(heading(tr("Privacy & Legal")));
    addScreenTile(column, QStringLiteral("privacy_tip"), blue, tr("Privacy Policy"), tr("How we protect your data"),
                  QStringLiteral("PrivacyPolicyScreen"));
    addScreenTile(column, QStringLiteral("description"), grey, tr("Terms of Service"),
                  tr("Legal agreement for using our app"), QStringLiteral("TermsOfServiceScreen"));

    column->addWidget(heading(tr("Feedback")));
    addScreenTile(column, QStringLiteral("feedback"), purple, tr("Send Feedback"), tr("Help us improve the app"),
                  QStringLiteral("FeedbackScreen"));
    column->addWidget(buildVersionBox());

    SettingsTile *remove = addTile(column, QStringLiteral("delete"), theme::red, tr("Delete Account"),
                                   tr("Permanently delete your account"));
    // The screen passes itself as the dialog's anchor. Nothing is deleted by this click; the
    // request is sent from the dialog, once the user has confirmed there.
    connect(remove, &QAbstractButton::clicked, this, [this] { showDeleteAccountDialog(this, m_auth); });
    SettingsTile *logout =
        addTile(column, QStringLiteral("logout"), theme::red, tr("Logout"), tr("Sign out of your account"));
    connect(logout, &QAbstractButton::clicked, this, [this] { showLogoutDialog(this, m_auth); });
    // The stretch takes up spare height below the last tile, so the tiles stay together at the top
    // of a tall window.
    column->addStretch();
}

// Tiles made on this screen go through here, so that m_tiles holds them in display order and
// tile() can find them. The caller connects the click or adds a trailing widget to the returned
// tile.
SettingsTile *Setting::addTile(QVBoxLayout *column, const QString &icon, const QColor &color, const QString &title,
                               const QString &subtitle)
{
    auto *tile = new SettingsTile(icon, color, title, subtitle);
    m_tiles.append(tile);
    column->addWidget(tile);
    return tile;
}

void Setting::addScreenTile(QVBoxLayout *column, const QString &icon, const QColor &color, const QString &title,
                            const QString &subtitle, const QString &screen)
{
    // The screen name is captured by value: the parameter is a reference, often to a temporary,
    // that is gone long before the user clicks.
    connect(addTile(column, icon, color, title, subtitle), &QAbstractButton::clicked, this,
            [screen] { navigator().push(screen); });
}

// The signed-in user, read once when the screen is built.
QWidget *Setting::buildAccountCard()
{
    QFrame *account = makeCard(QStringLiteral("accountCard"), theme::styled(QStringLiteral("@surface")), 14);
    auto *accountRow = new QHBoxLayout(account);
    accountRow->setContentsMargins(14, 14, 14, 14);
    auto *person = new QLabel;
    person->setPixmap(theme::iconPixmap(QStringLiteral("person"), theme::accent, 26));
    accountRow->addWidget(person);
    m_account->setObjectName(QStringLiteral("accountLine"));
    m_account->setFont(theme::poppins(11, QFont::DemiBold));
    // A null profile means there is no user to name, so the line shows the login prompt instead.
    // Nothing here connects to a profile change, so the text stays as it was at construction.
    m_account->setText(m_vpn.profile().userProfile() ? m_vpn.profile().userProfile()->user.name : tr("Login to your account"));
    accountRow->addWidget(m_account, 1);
    return account;
}

// The kill switch, the protocol and the server report.
void Setting::addConnectionTiles(QVBoxLayout *column)
{
    SettingsTile *killSwitch = addTile(column, QStringLiteral("shield"), theme::red, tr("Kill Switch"),
                                       tr("Block internet if VPN disconnects"));
    m_switch->setAccessibleName(tr("Kill Switch"));
    killSwitch->setTrailing(m_switch);
    // The lambdas below capture this reference by reference, which binds them to the connection
    // object itself and not to the local name. They therefore remain valid after this method
    // returns, for as long as the connection exists.
    Connection &connection = m_vpn.connection();
    m_switch->setChecked(connection.killSwitchEnabled());
    // Setting the switch from here also emits toggled when the value changes, but the value then
    // equals the controller's, so the toggled handler below returns without sending a request.
    connect(&connection, &Connection::killSwitchEnabledChanged, m_switch,
            [this, &connection] { m_switch->setChecked(connection.killSwitchEnabled()); });
    // Where the system's firewall cannot be used, the switch says so rather
    // than promise a protection that would not hold.
    const auto showAvailability = [this, killSwitch, &connection] {
        // Disabling the switch leaves its checked state alone, so it still shows the controller's
        // value while it cannot be operated. The subtitle is swapped both ways, so the normal text
        // returns when the firewall becomes usable again.
        const bool available = connection.killSwitchAvailable();
        m_switch->setEnabled(available);
        killSwitch->setSubtitle(available ? tr("Block internet if VPN disconnects")
                                          : tr("Unavailable: the firewall cannot be used"));
    };
    // Run once by hand because the signal reports later changes, not the state at construction.
    showAvailability();
    connect(&connection, &Connection::killSwitchAvailableChanged, killSwitch, showAvailability);
    // The controller decides the new value; the switch only shows it. Any
    // change that does not match the controller is the user's, however it
    // came: a click, the keyboard, or a screen reader's toggle action, which
    // toggles without a click.
    connect(m_switch, &QAbstractButton::toggled, this, [this, &connection](bool checked) {
        // Example: the controller says off and the user flips the switch on. toggled(true) differs
        // from off, so the switch is set back to off; that emits toggled(false), which matches and
        // returns here. Then the toggle request goes out. If the controller turns on, its signal
        // sets the switch to on, which matches again and ends the round.
        if (checked == connection.killSwitchEnabled())
            return;
        m_switch->setChecked(connection.killSwitchEnabled());
        detached(&connection, &Connection::toggleKillSwitchState);
    });
    // Creates the switches behind alwaysRequireVpn() and localNetwork(), which return null until
    // this call has run.
    addProtectionTiles(column);

    addAppsOutsideTile(column);

    addStartTiles(column);

    SettingsTile *protocol =
        addTile(column, QStringLiteral("dns"), theme::green, tr("Protocol"), tr("WireGuard (Default)"));
    // Captures nothing, since protocolNote() is static. The tile explains that the protocol is
    // fixed and changes no setting.
    connect(protocol, &QAbstractButton::clicked, this, [] {
        PlainMessage message;
        message.title = tr("Protocol Fixed");
        message.message = protocolNote();
        message.place = MessagePlace::bottom;
        navigator().showPlainMessage(message);
    });
    addScreenTile(column, QStringLiteral("report"), orange, tr("Server Report"), tr("Report server issues or problems"),
                  QStringLiteral("Serverreport"));
    addLanguageTile(column);
}

// The choice is made at compile time: a build without Q_OS_WIN gets the Linux sentence.
QString Setting::protocolNote()
{
#ifdef Q_OS_WIN
    return tr("WireGuard is the default protocol for Windows.");
#else
    return tr("WireGuard is the default protocol for Linux.");
#endif
}

// The two start options, the same settings as the tray menu's: a desktop
// without a tray reaches them here.
void Setting::addStartTiles(QVBoxLayout *column)
{
    // The switch shows no text of its own, so the tile's title becomes its accessible name. The
    // object name is a fixed, untranslated handle for finding it.
    const auto addSwitch = [this, column](const QString &icon, const QColor &color, const QString &title,
                                          const QString &subtitle, const QString &name) {
        SettingsTile *tile = addTile(column, icon, color, title, subtitle);
        auto *toggle = new ToggleSwitch;
        toggle->setObjectName(name);
        toggle->setAccessibleName(title);
        tile->setTrailing(toggle);
        return toggle;
    };
    ToggleSwitch *atLogin = addSwitch(QStringLiteral("power_settings_new"), theme::teal, tr("Start at login"),
                                      tr("Start Brontavia when you sign in"), QStringLiteral("startAtLoginSwitch"));
    ToggleSwitch *onStart = addSwitch(QStringLiteral("bolt"), theme::yellow, tr("Connect on start"),
                                      tr("Connect to your location when Brontavia starts"),
                                      QStringLiteral("connectOnStartSwitch"));
    Vpncontroller &vpn = m_vpn;
    // As the kill switch: the switch shows what holds, and a change that
    // does not match it is the user's, however it came.
    const auto follow = [atLogin, onStart, &vpn] {
        // One function refreshes both switches, whichever signal fired. Setting a switch to the
        // value it already has emits nothing, so the one that did not change stays quiet.
        atLogin->setChecked(vpn.startsAtLogin());
        onStart->setChecked(vpn.autoConnectEnabled());
    };
    follow();
    // Both signals must have the same signature, because the braced list deduces a single element
    // type for them.
    for (auto signal : {&Vpncontroller::startsAtLoginChanged, &Vpncontroller::autoConnectEnabledChanged})
        connect(&vpn, signal, atLogin, follow);
    connect(atLogin, &QAbstractButton::toggled, this, [atLogin, &vpn](bool on) {
        if (on == vpn.startsAtLogin())
            return;
        // Put back before the controller is asked. In the other order, the controller could
        // already have accepted the value, and setting the switch to !on would then look like a
        // new user change and undo it.
        atLogin->setChecked(!on);
        vpn.setStartsAtLogin(on);
    });
    connect(onStart, &QAbstractButton::toggled, this, [onStart, &vpn](bool on) {
        if (on == vpn.autoConnectEnabled())
            return;
        // Same order as above: the switch returns to the controller's value first, and
        // autoConnectEnabledChanged moves it if the request takes effect.
        onStart->setChecked(!on);
        detached(&vpn, &Vpncontroller::setAutoConnect, on);
    });
}

// Apps outside the VPN: its own screen on Linux; on Windows it would need a
// signed kernel driver, and the tile says so.
void Setting::addAppsOutsideTile(QVBoxLayout *column)
{
        if (!AppsOutsideVpn::availableHere()) {
        SettingsTile *tile = addTile(column, QStringLiteral("public"), theme::teal, tr("Apps outside the VPN"),
                                     tr("Unavailable on Windows") + u'\n'
                                         + tr("Windows lets apps bypass a VPN only through a kernel driver, which "
                                              "Brontavia does not install."));
        tile->setObjectName(QStringLiteral("appsOutsideTile"));
        // A disabled button emits no clicked signal, and the early return leaves the tile without
        // a handler, so it only informs.
        tile->setEnabled(false);
        return;
    }
    SettingsTile *tile =
        addTile(column, QStringLiteral("public"), theme::teal, tr("Apps outside the VPN"), tr("Chosen apps bypass the tunnel"));
    tile->setObjectName(QStringLiteral("appsOutsideTile"));
    connect(tile, &QAbstractButton::clicked, this, [] { navigator().push(QStringLiteral("AppsOutsideVpnScreen")); });
}

// The language the window speaks; the system's unless the user chose.
void Setting::addLanguageTile(QVBoxLayout *column)
{
    // An empty stored code means that the user has made no choice. If the current language is then
    // "de", the entry with that code supplies the name inside "System (…)". If "de" is stored
    // instead, the same entry gives its bare name. A later match replaces an earlier one, and with
    // no match the subtitle stays empty.
    const QString stored = language::storedChoice(m_vpn.store());
    QString spoken;
    for (const language::Choice &choice : language::choices()) {
        if (choice.code == stored)
            spoken = choice.name;
        if (stored.isEmpty() && choice.code == language::current())
            spoken = tr("System (%1)").arg(choice.name);
    }
    SettingsTile *tile = addTile(column, QStringLiteral("language"), blue, tr("Language"), spoken);
    connect(tile, &QAbstractButton::clicked, this, [this] { showLanguageDialog(this, m_vpn.store()); });
}

// Plain information with no click handler. The stretch of 1 gives the text the width left over by
// the icon.
QWidget *Setting::buildVersionBox()
{
    QFrame *version = makeCard(QStringLiteral("versionBox"), QStringLiteral("rgba(255,255,255,12)"), 12);
    auto *versionRow = new QHBoxLayout(version);
    versionRow->setContentsMargins(14, 10, 14, 10);
    auto *info = new QLabel;
    info->setPixmap(theme::iconPixmap(QStringLiteral("info"), QColor(255, 255, 255, 150), 18));
    versionRow->addWidget(info);
    versionRow->addWidget(new QLabel(tr("Version %1").arg(settings::version())), 1);
    return version;
}

// Compares the displayed text, so callers must pass the title in the language the tiles were built
// with. The first match in display order wins, and an unknown title gives null, which the caller
// has to check.
SettingsTile *Setting::tile(const QString &title) const
{
    for (SettingsTile *tile : m_tiles) {
        if (tile->text() == title)
            return tile;
    }
    return nullptr;
}
