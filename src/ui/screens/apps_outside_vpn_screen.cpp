/*
 * Lists the installed desktop apps and lets the user keep chosen ones outside the tunnel. The apps
 * are read once, when the screen is made; the chosen ids are asked of AppsOutsideVpn each time, so
 * the screen keeps no copy of the choice. A search or the first chosenChanged builds the rows anew
 * through showRows, which fills m_shown and, by way of row, m_switches. Later chosenChanged
 * signals only set the switches that are there. A flipped switch goes back at once and passes the
 * wish to the controller, whose signal then moves it.
 */
#include "ui/screens/apps_outside_vpn_screen.h"

#include "controller/apps_outside_vpn.h"
#include "core/detached.h"
#include "ui/theme.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/scroll_page.h"
#include "ui/widgets/toggle_switch.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 32;

QPixmap appIcon(const QString &icon)
{
    // A leading slash marks a picture file, as in /usr/share/pixmaps/app.png; a plain name such as
    // text-editor is looked up in the desktop's icon theme. A null icon, as for a name the theme
    // does not have, gives the globe.
    QIcon found = icon.startsWith(u'/') ? QIcon(icon) : QIcon::fromTheme(icon);
    if (found.isNull())
        return theme::iconPixmap(QStringLiteral("public"), theme::accent, kIconSize);
    return found.pixmap(kIconSize, kIconSize);
}

} // namespace

AppsOutsideVpnScreen::AppsOutsideVpnScreen(Store &store, const QStringList &folders, QWidget *parent)
    : QWidget(parent), m_apps(new AppsOutsideVpn(store, TunnelServiceClient(), this)),
      m_installed(desktopapps::installed(folders, QLocale().name())), m_search(new QLineEdit),
      m_rows(new QVBoxLayout), m_empty(makeWrappedLabel(tr("No apps found"), theme::poppins(10)))
{
    setObjectName(QStringLiteral("AppsOutsideVpnScreen"));
    QVBoxLayout *column = makeScrollColumn(this, tr("Apps outside the VPN"), QMargins(15, 12, 15, 20), 12);
    column->addWidget(makeWrappedLabel(tr("A chosen app connects without the VPN, even with the Kill Switch on, "
                                          "and looks names up with your own network's resolver. Everything else "
                                          "stays as protected as before."),
                                       theme::poppins(9), theme::styled(QStringLiteral("color: @softText;"))));
    // The note only comes on top: the search field and the switches are built on such a desktop
    // too.
    if (!AppsOutsideVpn::desktopStartsAppsInUnits())
        column->addWidget(buildLauncherNote());

    m_search->setObjectName(QStringLiteral("appSearch"));
    m_search->setPlaceholderText(tr("Search apps"));
    m_search->setAccessibleName(tr("Search apps"));
    m_search->setClearButtonEnabled(true);
    m_search->setFixedHeight(44);
    m_search->setStyleSheet(theme::styled(QStringLiteral(
        "QLineEdit { background: @field; border: none; border-radius: 12px; padding: 8px 12px; }"
        " QLineEdit:focus { border: 1px solid @accent; }")));
    column->addWidget(m_search);

    m_rows->setSpacing(8);
    m_rows->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_rows);
    m_empty->setObjectName(QStringLiteral("noAppsFound"));
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty);
    column->addStretch();

    connect(m_search, &QLineEdit::textChanged, this, &AppsOutsideVpnScreen::showRows);
    // The switches follow the list in place: rows do not move under the
    // user's hands (or the keyboard's focus) until the next search or visit.
    connect(m_apps, &AppsOutsideVpn::chosenChanged, this, [this] {
        // A switch that changes here emits toggled, but by then it agrees with chosen(), so the
        // handler set in row returns and nothing is asked of the controller again.
        for (auto it = m_switches.cbegin(); it != m_switches.cend(); ++it)
            it.value()->setChecked(m_apps->chosen().contains(it.key()));
    });
    // The service's answer puts its chosen apps first, once.
    connect(m_apps, &AppsOutsideVpn::chosenChanged, this, &AppsOutsideVpnScreen::showRows, Qt::SingleShotConnection);
    // Draws the list from what the controller holds already, so the apps are there while the
    // answer to load is awaited.
    showRows();
    // Comes last, so that both chosenChanged connections are in place before an answer can arrive.
    detached(m_apps, &AppsOutsideVpn::load);
}

QString AppsOutsideVpnScreen::launcherCommand()
{
    // Only the placeholder goes through tr: the command itself has to read the same in every
    // language.
    return QStringLiteral("brontavia --outside-vpn -- ") + tr("COMMAND");
}

// Where the desktop starts apps in no unit of their own, nothing can tell
// one app from another until it is started through the launcher.
QWidget *AppsOutsideVpnScreen::buildLauncherNote()
{
    QFrame *note = makeCard(QStringLiteral("launcherNote"), theme::styled(QStringLiteral("@surface")), 12);
    auto *layout = new QVBoxLayout(note);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    layout->addWidget(makeWrappedLabel(tr("This desktop does not start apps in units of their own, so a switch "
                                          "here cannot follow them. Start an app outside the VPN with:"),
                                       theme::poppins(9)));
    QLabel *command = makeWrappedLabel(launcherCommand(), theme::inter(9));
    command->setObjectName(QStringLiteral("launcherCommand"));
    // Keyboard users copy it with the button below.
    command->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(command);
    auto *copy = new QPushButton(tr("Copy command"));
    copy->setObjectName(QStringLiteral("copyLauncher"));
    copy->setCursor(Qt::PointingHandCursor);
    copy->setStyleSheet(theme::styled(QStringLiteral(
        "QPushButton { background: @field; border: none; border-radius: 10px; padding: 6px 12px; }"
        " QPushButton:focus { border: 1px solid @accent; }")));
    // Leaves out the placeholder but keeps the trailing space, so the app's own command can be
    // typed straight after the pasted text.
    connect(copy, &QPushButton::clicked, this,
            [] { QGuiApplication::clipboard()->setText(QStringLiteral("brontavia --outside-vpn -- ")); });
    layout->addWidget(copy, 0, Qt::AlignLeft);
    return note;
}

QStringList AppsOutsideVpnScreen::shownIds() const
{
    return m_shown;
}

// The chosen apps first, then the rest, each by name; only those whose name
// or id holds the search text.
void AppsOutsideVpnScreen::showRows()
{
    // Taking an item out of a layout frees neither the item nor its widget, so both are deleted
    // here. takeAt gives null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The switches went with their rows, so the pointers must go before anything looks one up.
    m_switches.clear();
    m_shown.clear();
    const QString wanted = m_search->text().trimmed();
    QList<DesktopApp> first;
    QList<DesktopApp> rest;
    // Both lists keep the order of m_installed. With A, B, C, D installed and C chosen, the rows
    // read C, A, B, D; a search for text that only B and C hold leaves C, B.
    for (const DesktopApp &app : m_installed) {
        if (!wanted.isEmpty() && !app.name.contains(wanted, Qt::CaseInsensitive)
            && !app.id.contains(wanted, Qt::CaseInsensitive))
            continue;
        (m_apps->chosen().contains(app.id) ? first : rest) << app;
    }
    QWidget *previous = m_search;
    for (const DesktopApp &app : first + rest) {
        // row has to run first: it puts the app's switch into m_switches, and adding the card
        // gives that switch its place in the window, which setTabOrder needs.
        m_rows->addWidget(row(app));
        m_shown << app.id;
        // Tab goes down the list in the order it shows.
        setTabOrder(previous, m_switches.value(app.id));
        previous = m_switches.value(app.id);
    }
    m_empty->setVisible(m_shown.isEmpty());
}

// Builds one app's card and enters its switch in m_switches under the app's id, so a second row
// with the same id would take the first one's entry.
QWidget *AppsOutsideVpnScreen::row(const DesktopApp &app)
{
    QFrame *card = makeCard(QStringLiteral("appRow"), theme::styled(QStringLiteral("@surface")), 12);
    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    auto *icon = new QLabel;
    icon->setFixedSize(kIconSize, kIconSize);
    icon->setPixmap(appIcon(app.icon));
    layout->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(makeWrappedLabel(app.name, theme::poppins(10, QFont::DemiBold)));
    texts->addWidget(makeWrappedLabel(app.id, theme::poppins(8), theme::styled(QStringLiteral("color: @softText;"))));
    layout->addLayout(texts, 1);
    auto *outside = new ToggleSwitch;
    outside->setObjectName(QStringLiteral("outside:") + app.id);
    outside->setAccessibleName(app.name);
    outside->setAccessibleDescription(tr("Outside the VPN"));
    // Set before the connection below, so that showing the present choice does not reach the
    // handler.
    outside->setChecked(m_apps->chosen().contains(app.id));
    // The service decides; the switch only shows what it keeps. A change
    // that does not match is the user's, by click, key or screen reader.
    connect(outside, &QAbstractButton::toggled, this, [this, outside, id = app.id](bool checked) {
        // id is the handler's own copy: app refers to an entry of a list that is gone once
        // showRows returns.
        if (checked == m_apps->chosen().contains(id))
            return;
        // Say the app is not chosen and the user turns the switch on: toggled(true) differs from
        // chosen(), so the switch is set back to off. That emits toggled(false), which matches and
        // returns above. Only then is the controller asked, with the id and true.
        outside->setChecked(m_apps->chosen().contains(id));
        detached(m_apps, &AppsOutsideVpn::choose, id, checked);
    });
    layout->addWidget(outside);
    m_switches.insert(app.id, outside);
    return card;
}
