// The signed-in frame: the bottom bar, Home in every connection status, the
// server list (tabs, search, favourites, selection by id, a large
// catalogue) and the settings screen with its two dialogs.
#include "support/screen_fixture.h"
#include "models/connect_time.h"
#include "ui/models/server_list_model.h"
#include "ui/screens/bottomnav.h"
#include "ui/screens/home.h"
#include "ui/screens/server.h"
#include "ui/screens/setting.h"
#include "ui/screens/settings_dialogs.h"
#include "ui/theme.h"
#include "ui/tray/desktop_notifications.h"
#include "ui/tray/system_tray.h"
#include "ui/tray/tray_model.h"
#include "ui/widgets/connection_timer.h"
#include "ui/widgets/favorite_card.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/power_button.h"
#include "ui/widgets/server_item_delegate.h"
#include "ui/widgets/settings_tile.h"
#include "support/suite_main.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>

using namespace testing_support;

// Checks the signed-in window through one shared ScreenFixture: the bottom bar, Home, the server
// list and the settings, each being the body that Bottomnav shows for a tab index. Private helpers
// bring a case to its starting point: setStatus() feeds a tunnel stage to the fixture's probe and
// lets the controller read it, and the show helpers open the frame, choose the tab and return the
// body. Changing the tab replaces the body, so page pointers are fetched again afterwards.
// Declaring the metatype lets a ConnectionStatus be a column of test data.
Q_DECLARE_METATYPE(ConnectionStatus)

namespace {
// Translates the app's status into the stage the probe should report. Whatever has no case of its
// own, disconnected included, becomes the disconnected stage.
WireguardStage stageOf(ConnectionStatus status)
{
    switch (status) {
    case ConnectionStatus::connected:
        return WireguardStage::connected;
    case ConnectionStatus::connecting:
        return WireguardStage::connecting;
    case ConnectionStatus::disconnecting:
        return WireguardStage::disconnecting;
    default:
        return WireguardStage::disconnected;
    }
}
} // namespace

class TestUiMain : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { f.startService(); }
    // Runs before every case and data row, so each starts signed in. No profile comes with that:
    // accountLineReadsTheProfileWhenBuilt() still finds the line for nobody signed in.
    void init()
    {
        f.open();
        f.signIn();
    }
    void cleanup() { f.close(); }

    // ---- the frame

    void frameOpensOnHomeAndSwitchesByTabIndex()
    {
        // Both settings are stored before the frame is shown, because the frame restores them once
        // it has opened.
        await(f.store->write(QString(keys::killSwitchEnabled), true));
        await(f.store->write(QString(keys::autoConnect), true));
        auto *frame = f.show<Bottomnav>("Bottomnav");
        QVERIFY(qobject_cast<Home *>(frame->body()));
        QVERIFY(frame->items().at(0)->active());
        QVERIFY(!frame->items().at(1)->active());
        // Restored shortly after the first picture.
        QTRY_VERIFY(f.vpn->connection().killSwitchEnabled());
        QTRY_VERIFY(f.vpn->autoConnectEnabled());
        QTest::mouseClick(frame->items().at(1), Qt::LeftButton);
        // The click goes through the shared tab index, and the body and the highlighted entry
        // follow from it; setting the index directly, as below, has the same effect.
        QCOMPARE(f.vpn->tabIndex(), 1);
        auto *server = qobject_cast<Server *>(frame->body());
        QVERIFY(server);
        QVERIFY(frame->items().at(1)->active());
        // Moves the list off its first tab, so that the 0 found after the detour through the
        // settings proves a new page and not an untouched one.
        server->setSelectedTab(1);
        f.vpn->setTabIndex(2);
        QVERIFY(qobject_cast<Setting *>(frame->body()));
        f.vpn->setTabIndex(1);
        // A fresh server list: the tab choice starts again at "All Servers".
        QCOMPARE(qobject_cast<Server *>(frame->body())->selectedTab(), 0);
    }

    // A click on the bottom bar or the power button, or focus that lands
    // there when a screen is rebuilt, shows no focus frame; Tab reaches
    // them and shows it, until the next click.
    void focusFrameOnlyFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addRow("bottom bar entry") << "bottom bar entry";
        QTest::addRow("power button") << "power button";
    }
    void focusFrameOnlyFromTheKeyboard()
    {
        QFETCH(QString, target);
        // One location is enough here; the case is about focus, not about the catalogue.
        f.setCatalogue(1);
        auto *frame = f.show<Bottomnav>("Bottomnav");
        auto *home = qobject_cast<Home *>(frame->body());
        QVERIFY(home);
        // The two branches of the conditional have different pointer types, so one is cast to
        // QWidget to give them a common one.
        QWidget *widget = target == QLatin1String("power button") ? static_cast<QWidget *>(home->powerButton())
                                                                  : frame->items().at(0);
        // Keyboard focus reaches widgets in the active window, so the case waits for activation
        // before it tests focus.
        QApplication::setActiveWindow(f.window.get());
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        // The frame lies round the widget, over the window.
        const QRect around = QRect(widget->mapTo(f.window.get(), QPoint(0, 0)), widget->size()).adjusted(-6, -6, 6, 6);
        // The lambda reads the member "unframed" when it is called, not here, so the reference
        // picture can be taken on the next line. That picture has to be taken while the widget has
        // no focus.
        const auto framed = [&] { return f.window->grab(around).toImage() != unframed; };
        unframed = f.window->grab(around).toImage();

        // Pressed, then released outside it: no focus, and no click.
        QTest::mousePress(widget, Qt::LeftButton, {}, widget->rect().center());
        QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(-5, -5));
        // A button takes the press but the pointer leaves before the release; neither half of this
        // may give focus or draw the frame.
        QVERIFY(!widget->hasFocus());
        QVERIFY(!framed());

        // OtherFocusReason stands for focus set by code, as when a screen is rebuilt: the widget
        // may have the focus, but no frame may show.
        widget->setFocus(Qt::OtherFocusReason);
        QVERIFY(!framed());
        // The focus is dropped so that the Tab presses below have to bring it back by keyboard.
        widget->clearFocus();

        // Each Tab goes to the widget that has the focus, or to the window while none has, as is
        // the case right after clearFocus(). The limit of 60 makes an unreachable widget fail the
        // check below instead of looping for ever.
        for (int step = 0; step < 60 && !widget->hasFocus(); ++step)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.window.get(), Qt::Key_Tab);
        QVERIFY(widget->hasFocus());
        QVERIFY(framed());

        // The click lands in the window's corner, away from the widget, which shows that a click
        // anywhere ends the keyboard's frame.
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(!framed());
    }

    // Choosing a location has two results to check: the selected index becomes the one chosen, 2
    // in a catalogue of three, and the tab returns to 0 by itself.
    void choosingALocationReturnsToHome()
    {
        f.setCatalogue(3);
        auto *frame = f.show<Bottomnav>("Bottomnav");
        f.vpn->setTabIndex(1);
        auto *server = qobject_cast<Server *>(frame->body());
        server->selectLocation(2);
        // The return to Home is awaited, as the choice does not have to be finished when
        // selectLocation() returns.
        QTRY_COMPARE(f.vpn->tabIndex(), 0);
        QTRY_VERIFY(qobject_cast<Home *>(frame->body()));
        QCOMPARE(f.vpn->selectedServerIndex(), 2);
    }

    // ---- Home

    void homeInEachStatus_data()
    {
        QTest::addColumn<ConnectionStatus>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("ring");
        QTest::addColumn<QString>("security");
        QTest::addColumn<QString>("pill"); // "" for the "Fastest Server" card
        QTest::addColumn<bool>("favoritesHeading");
        QTest::addColumn<bool>("details");
        QTest::newRow("disconnected") << ConnectionStatus::disconnected << "Connect" << theme::red
                                      << "Your connection is not secure" << "" << true << false;
        QTest::newRow("connecting") << ConnectionStatus::connecting << "Connecting" << theme::yellow
                                    << "Your connection is not secure" << "Connecting" << false << false;
        QTest::newRow("connected") << ConnectionStatus::connected << "Disconnect" << theme::green
                                   << "Your connection is secure" << "Connected" << false << true;
        QTest::newRow("disconnecting") << ConnectionStatus::disconnecting << "Connect" << theme::red
                                       << "Your connection is not secure" << "Disconnected" << false << false;
    }
    void homeInEachStatus()
    {
        QFETCH(ConnectionStatus, status);
        QFETCH(QString, label);
        QFETCH(QColor, ring);
        QFETCH(QString, security);
        QFETCH(QString, pill);
        QFETCH(bool, favoritesHeading);
        QFETCH(bool, details);
        // The selection starts at index 0, which is why the card below is expected to name
        // Location 1 and Sub 101.
        f.setCatalogue(2);
        auto *home = showHomeIn(status);
        QCOMPARE(home->powerButton()->label(), label);
        QCOMPARE(home->powerButton()->accessibleName(), label);
        QCOMPARE(home->powerButton()->targetRingColor(), ring);
        QCOMPARE(visibleLabel("securityLine"), security);
        // An empty pill marks the disconnected layout, where the "Fastest Server" card takes the
        // place of the pill and the server's name. Disconnecting shares that layout's button and
        // ring but already has a pill.
        if (pill.isEmpty()) {
            QVERIFY(visible("fastestServerCard"));
            QVERIFY(!visible("statusPill"));
        } else {
            QCOMPARE(visibleLabel("statusPill"), pill);
            QCOMPARE(visibleLabel("serverName"), QStringLiteral("Location 1"));
            QCOMPARE(visibleLabel("subServerName"), QStringLiteral("Sub 101"));
        }
        QCOMPARE(visible("favoritesHeading"), favoritesHeading);
        QCOMPARE(f.showsText(QStringLiteral("Server Details")), details);
        if (status != ConnectionStatus::connected)
            QCOMPARE(home->powerButton()->timeText(), QStringLiteral("00:00:00"));
        // A running timer exists just while connected; in the other statuses the button shows a
        // fixed row of zeros.
        QCOMPARE(home->powerButton()->timer() != nullptr, status == ConnectionStatus::connected);
        if (details) {
            QVERIFY(f.showsText(QStringLiteral("Server Location")));
            QVERIFY(f.showsText(QStringLiteral("Server IP")));
            QVERIFY(f.showsText(QStringLiteral("10.0.0.2"))); // first host of location 1's sub-location
        }
    }

    // Connected, the details name the host the connection went to; a tunnel
    // found up at start, with no such host, shows the selection's.
    void serverDetailsShowTheHostInUse()
    {
        f.setCatalogue(2);
        showHomeIn(ConnectionStatus::connected);
        // Looks up the card and the value inside it, and returns an empty string if either is
        // missing, so an absent card fails the comparison instead of crashing the case.
        const auto shown = [this](const char *card) {
            const QWidget *frame = f.window->findChild<QWidget *>(card);
            const QLabel *value = frame ? frame->findChild<QLabel *>("detailValue") : nullptr;
            return value ? value->accessibleName() : QString();
        };
        QCOMPARE(shown("serverIpCard"), QStringLiteral("10.0.0.2"));
        QCOMPARE(shown("serverLocationCard"), QStringLiteral("Location 1"));
        // The selection still points at Location 1, so "Location 2" and the new address can come
        // only from the host set here.
        f.vpn->connection().setCurrentHost({1, 0, QStringLiteral("Location 2"), QStringLiteral("h2.test"), QStringLiteral("10.0.9.9")});
        // The card is awaited, since it is updated after the host has been set; the location
        // belongs to the same update and can then be compared directly.
        QTRY_COMPARE(shown("serverIpCard"), QStringLiteral("10.0.9.9"));
        QCOMPARE(shown("serverLocationCard"), QStringLiteral("Location 2"));
    }

    // The tunnel died and is raised again: Home says so, with what holds
    // meanwhile, and the tray's words and picture say the same.
    void homeAndTheTrayWhileReconnecting_data()
    {
        QTest::addColumn<bool>("killSwitch");
        QTest::addColumn<QString>("security");
        QTest::addColumn<QColor>("securityColor");
        QTest::newRow("behind the kill switch") << true << "Blocked until the VPN is back" << theme::yellow;
        QTest::newRow("without the kill switch") << false << "Not protected until the VPN is back" << theme::red;
    }
    // Walks through a whole loss of the tunnel: connected, host lost, the kill switch changed
    // meanwhile, raised again. At each step Home and the tray model are compared, as both have to
    // draw on the same state.
    void homeAndTheTrayWhileReconnecting()
    {
        QFETCH(bool, killSwitch);
        QFETCH(QString, security);
        QFETCH(QColor, securityColor);
        f.setCatalogue(2);
        // The kill switch is off in a new fixture, so a single toggle turns it on.
        if (killSwitch)
            await(f.vpn->connection().toggleKillSwitchState());
        // Made before the status changes, so the tray has to follow every change from then on and
        // does not merely read the final state.
        TrayModel tray(*f.vpn);
        auto *home = showHomeIn(ConnectionStatus::connected);
        QVERIFY(f.vpn->connection().handle(ConnectionEvent::hostLost));
        // The status is the same as in a first attempt; the difference lies in the words,
        // "Reconnecting…" where homeInEachStatus() expects "Connecting".
        QCOMPARE(f.vpn->connectionStatus(), ConnectionStatus::connecting);

        const QString reconnecting = QStringLiteral("Reconnecting…");
        QCOMPARE(home->powerButton()->label(), reconnecting);
        QCOMPARE(home->powerButton()->targetRingColor(), theme::yellow);
        QTRY_COMPARE(visibleLabel("statusPill"), reconnecting);
        QCOMPARE(visibleLabel("securityLine"), security);
        QVERIFY(visibleNamed<QLabel>("securityLine").first()->styleSheet().contains(securityColor.name()));
        // The ordinary warning must give way to the line about what holds now; showing both would
        // leave the user guessing.
        QVERIFY(!f.showsText(QStringLiteral("Your connection is not secure")));
        QCOMPARE(tray.statusText(), reconnecting);
        QCOMPARE(tray.icon(), TrayModel::Icon::reconnecting);
        // The tool tip has three lines here: the state, what holds meanwhile, and the place. Once
        // the tunnel is back the middle one goes, as the last comparison of the tip shows.
        QCOMPARE(tray.toolTip(), QStringLiteral("Brontavia: Reconnecting…\n") + security
                                     + QStringLiteral("\nLocation 1, Sub 101"));

        // The switch turned off meanwhile: what holds changes, and so do both.
        await(f.vpn->connection().toggleKillSwitchState());
        // The toggle reverses the row's starting state, so the text now expected is the one the
        // other row began with.
        const QString now = killSwitch ? QStringLiteral("Not protected until the VPN is back")
                                       : QStringLiteral("Blocked until the VPN is back");
        QTRY_COMPARE(visibleLabel("securityLine"), now);
        QVERIFY(tray.toolTip().contains(now));

        // Back up: the ordinary words again.
        QVERIFY(f.vpn->connection().handle(ConnectionEvent::raised));
        // The pill is awaited first; the other words belong to the same change and are compared
        // once it has arrived.
        QTRY_COMPARE(visibleLabel("statusPill"), QStringLiteral("Connected"));
        QCOMPARE(visibleLabel("securityLine"), QStringLiteral("Your connection is secure"));
        QCOMPARE(tray.toolTip(), QStringLiteral("Brontavia: Connected\nLocation 1, Sub 101"));
        QCOMPARE(tray.icon(), TrayModel::Icon::connected);
    }

    // The tunnel went to another place than the selection (a failover to
    // another city, or a change still under way): Home's card and the
    // tray name the host in use; once down, both name the selection again.
    void homeAndTheTrayNameTheHostInUse_data()
    {
        // The first row keeps the location and changes just the sub-location; the second changes
        // both, so each of the two names is seen to follow the host.
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("subLocation");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("place");
        QTest::newRow("another city") << 0 << 1 << "Location 1" << "Sub 102";
        QTest::newRow("another location") << 1 << 0 << "Location 2" << "Sub 201";
    }
    void homeAndTheTrayNameTheHostInUse()
    {
        QFETCH(int, location);
        QFETCH(int, subLocation);
        QFETCH(QString, name);
        QFETCH(QString, place);
        // Location 1 gets two sub-locations here, because the row "another city" needs a second
        // one, Sub 102, to go to.
        f.vpn->catalogue().setCatalogue(makeCatalogue({makeLocation(1, {{QStringLiteral("10.0.0.2")}, {QStringLiteral("10.0.0.3")}}),
                                                       makeLocation(2, {{QStringLiteral("10.0.0.4")}})}));
        TrayModel tray(*f.vpn);
        showHomeIn(ConnectionStatus::connected);
        QCOMPARE(visibleLabel("subServerName"), QStringLiteral("Sub 101"));
        // The host carries the location's name but not the sub-location's. That one has to be
        // looked up in the catalogue by the two indexes: 0 and 1 give Sub 102, 1 and 0 give Sub
        // 201.
        f.vpn->connection().setCurrentHost({location, subLocation, name, QStringLiteral("h.test"), QStringLiteral("10.0.0.9")});
        QTRY_COMPARE(visibleLabel("serverName"), name);
        QCOMPARE(visibleLabel("subServerName"), place);
        QCOMPARE(tray.locationText(), name + QStringLiteral(", ") + place);
        // A failover must not rewrite what the user chose, so both selected indexes stay at 0;
        // they are what Home and the tray fall back to below.
        QCOMPARE(f.vpn->selectedServerIndex(), 0);
        QCOMPARE(f.vpn->selectedSubServerIndex(), 0);

        // With the tunnel down there is no host in use any more, and the tray names the selection
        // again.
        await(setStatus(ConnectionStatus::disconnected));
        QCOMPARE(tray.locationText(), QStringLiteral("Location 1, Sub 101"));
        QTRY_VERIFY(visible("fastestServerCard"));
    }

    // Three outcomes share one place on Home, chosen first by whether there are locations at all
    // and then by whether any is marked.
    void homeBottomSectionWhenDisconnected_data()
    {
        QTest::addColumn<int>("locations");
        QTest::addColumn<int>("favorites");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty catalogue") << 0 << 0 << "noServersCard";
        QTest::newRow("no favourites") << 3 << 0 << "noFavorites";
        QTest::newRow("favourites") << 3 << 2 << "favoritesRow";
    }
    void homeBottomSectionWhenDisconnected()
    {
        QFETCH(int, locations);
        QFETCH(int, favorites);
        QFETCH(QString, shown);
        f.setCatalogue(locations);
        // Marks the first locations of the catalogue, as many as the row asks for; with zero the
        // loop does nothing and the hint about missing favourites is expected.
        for (int i = 0; i < favorites; ++i)
            f.vpn->catalogue().toggleFavorite(f.vpn->catalogue().serverResponse().servers.at(i));
        showHomeIn(ConnectionStatus::disconnected);
        QVERIFY(visible(shown));
        if (shown == QLatin1String("favoritesRow"))
            QCOMPARE(visibleNamed<QPushButton>("favoriteCard").size(), favorites);
        if (shown == QLatin1String("noServersCard")) {
            QVERIFY(f.showsText(QStringLiteral("No servers available")));
            // Requests made while the frame opened are forgotten, so the single request counted
            // below must be the one that Retry sends.
            f.service->clearRequests();
            QTest::mouseClick(f.visibleWithText<QPushButton>(QStringLiteral("Retry")), Qt::LeftButton);
            QTRY_COMPARE(f.service->requestsTo("/v1/servers").size(), 1);
        }
    }

    // No catalogue is set, and Home must then show its placeholder texts where the names would be,
    // even though the status calls for the server card.
    void homeWithAnEmptyCatalogueWhileConnecting()
    {
        showHomeIn(ConnectionStatus::connecting);
        QCOMPARE(visibleLabel("serverName"), QStringLiteral("Tap to Select Server"));
        QCOMPARE(visibleLabel("subServerName"), QStringLiteral("Choose a location"));
    }

    // A favourite can outlive its location. One that is still in the catalogue is selected by a
    // click; one that is not has nothing to select, so its click opens the server list.
    void favouriteCardConnectsOrOpensTheList()
    {
        f.setCatalogue(3);
        f.vpn->catalogue().toggleFavorite(f.vpn->catalogue().serverResponse().servers.at(2));
        // A copy is changed, not the entry itself, so the catalogue keeps Location 1 and the
        // favourite with id 99 matches nothing in it.
        auto gone = std::make_shared<MainServer>(*f.vpn->catalogue().serverResponse().servers.at(0));
        gone->id = 99;
        gone->name = QStringLiteral("Gone");
        f.vpn->catalogue().toggleFavorite(gone);
        auto *frame = f.show<Bottomnav>("Bottomnav");
        QList<QPushButton *> cards = visibleNamed<QPushButton>("favoriteCard");
        QCOMPARE(cards.size(), 2);
        // The cards stand in the order in which the favourites were marked: Location 3 first, the
        // vanished one second.
        QTest::mouseClick(cards.at(1), Qt::LeftButton); // "Gone"
        QCOMPARE(f.vpn->tabIndex(), 1);
        QVERIFY(qobject_cast<Server *>(frame->body()));
        f.vpn->setTabIndex(0);
        QTRY_COMPARE(visibleNamed<QPushButton>("favoriteCard").size(), 2);
        // Coming back to tab 0 builds Home anew, so the cards found earlier must not be used
        // again.
        cards = visibleNamed<QPushButton>("favoriteCard");
        QTest::mouseClick(cards.at(0), Qt::LeftButton); // location 3, third in the catalogue
        // The first card leads to index 2 because the location is found in the catalogue; its
        // position among the cards, 0, would have picked Location 1.
        QTRY_COMPARE(f.vpn->selectedServerIndex(), 2);
    }

    // A favourite's card is as wide as its name needs, between a floor and a
    // ceiling; past the ceiling the name ends in an ellipsis and the card's
    // accessible name keeps it whole. Four of them scroll sideways above a
    // thin bar, each card whole in height.
    void favouriteCardsFitTheirNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("atFloor");
        QTest::addColumn<bool>("cut");
        QTest::addRow("short") << "Japan" << true << false;
        QTest::addRow("long") << "United Kingdom" << false << false;
        QTest::addRow("longer than a card") << "United Kingdom of Great Britain and Northern Ireland" << false << true;
    }
    void favouriteCardsFitTheirNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, atFloor);
        QFETCH(bool, cut);
        f.setCatalogue(4);
        const MainServerList &servers = f.vpn->catalogue().serverResponse().servers;
        // The list is const but its entries are shared pointers, so this renames the location in
        // the catalogue itself. It has to happen before Home is shown, because the cards are sized
        // for the names they find then.
        servers.at(0)->name = name;
        for (const MainServerPtr &location : servers)
            f.vpn->catalogue().toggleFavorite(location);
        showHomeIn(ConnectionStatus::disconnected);
        const QList<FavoriteCard *> cards = visibleNamed<FavoriteCard>("favoriteCard");
        QCOMPARE(cards.size(), 4);
        FavoriteCard *card = cards.first();
        auto *label = card->findChild<QLabel *>("favoriteName");
        QCOMPARE(card->accessibleName(), name);
        // An uncut label equals the name exactly; a cut one differs from it and ends in the
        // ellipsis character. Checking both ways catches a name that is clipped without a sign of
        // it.
        QCOMPARE(label->text() == name, !cut);
        QCOMPARE(label->text().endsWith(QChar(0x2026)), cut);
        // A label narrower than its minimum hint would have its text clipped by the layout,
        // however well the text was shortened.
        QVERIFY(label->width() >= label->minimumSizeHint().width());
        // Only the short name may sit exactly at the minimum width; the other two have to make
        // their card grow, up to the maximum.
        QCOMPARE(card->width() == FavoriteCard::kMinimumWidth, atFloor);
        QVERIFY(card->width() <= FavoriteCard::kMaximumWidth);
        auto *row = visibleNamed<QScrollArea>("favoritesRow").first();
        // Four cards do not fit side by side, so the bar has to show. It takes its height from the
        // scroll area, and the viewport must still be tall enough for a whole card.
        QVERIFY(row->horizontalScrollBar()->isVisible());
        QCOMPARE(row->horizontalScrollBar()->height(), theme::scrollBarThickness);
        QVERIFY(row->viewport()->height() >= FavoriteCard::kHeight);
    }

    // While a connection is being made the button serves to give up: a click has to reach the
    // tunnel as a "stop", which the probe records among its calls.
    void powerButtonWhileConnectingDisconnects()
    {
        f.setCatalogue(1);
        auto *home = showHomeIn(ConnectionStatus::connecting);
        QTest::mouseClick(home->powerButton(), Qt::LeftButton);
        QTRY_VERIFY(f.probe.calls.contains(QStringLiteral("stop")));
    }

    // An age of -1 writes nothing. Three hours, four minutes and five seconds are 11045 seconds
    // and read "03:04:05"; 100 hours read "100:00:00", so the hours neither wrap at a day nor stop
    // at two digits.
    void connectionTimerCountsFromTheStoredTime_data()
    {
        QTest::addColumn<qint64>("ageSeconds"); // -1: nothing stored
        QTest::addColumn<QString>("shown");
        QTest::newRow("nothing stored") << qint64(-1) << "00:00:00";
        QTest::newRow("3:04:05 ago") << qint64(3 * 3600 + 4 * 60 + 5) << "03:04:05";
        QTest::newRow("100 hours ago") << qint64(100 * 3600) << "100:00:00";
    }
    void connectionTimerCountsFromTheStoredTime()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(QString, shown);
        // The start time is stored before Home is built, because the timer takes it up when the
        // connected view appears. An age of zero would still be written; only a negative one is
        // skipped.
        if (ageSeconds >= 0)
            await(f.store->write(QString(keys::connectTime),
                                 toStd(connectTimeText(QDateTime::currentDateTime().addSecs(-ageSeconds)))));
        auto *home = showHomeIn(ConnectionStatus::connected);
        ConnectionTimer *timer = home->powerButton()->timer();
        QVERIFY(timer);
        QTRY_COMPARE(timer->text(), shown);
        // The value is read once and must then grow by one within two seconds. The row with
        // nothing stored passes through here too, so the timer has to run even without a stored
        // time.
        const qint64 before = timer->elapsedSeconds();
        QTRY_COMPARE_WITH_TIMEOUT(timer->elapsedSeconds(), before + 1, 2000);
        // Leaving connected drops the timer and shows the fixed time again.
        await(setStatus(ConnectionStatus::disconnected));
        // The button has let go of its timer by now, so the local pointer to it must not be used
        // beyond this point.
        QVERIFY(!home->powerButton()->timer());
        QCOMPARE(home->powerButton()->timeText(), QStringLiteral("00:00:00"));
    }

    // ---- the server list

    void badgeAndCurrentServer_data()
    {
        // The last two rows have no current server: an empty catalogue, and index 3 in a catalogue
        // of three, where 0 to 2 are valid. Both must show the placeholder instead of reading past
        // the end.
        QTest::addColumn<ConnectionStatus>("status");
        QTest::addColumn<int>("locations");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("place");
        QTest::newRow("connected") << ConnectionStatus::connected << 3 << 1 << "Connected" << "Location 2" << "Sub 201";
        QTest::newRow("connecting") << ConnectionStatus::connecting << 3 << 0 << "Connecting" << "Location 1" << "Sub 101";
        QTest::newRow("disconnecting") << ConnectionStatus::disconnecting << 3 << 0 << "Disconnected" << "Location 1" << "Sub 101";
        QTest::newRow("empty catalogue") << ConnectionStatus::disconnected << 0 << 0 << "Disconnected" << "Select Server" << "Select Server";
        QTest::newRow("index past the end") << ConnectionStatus::disconnected << 3 << 3 << "Disconnected" << "Select Server" << "Select Server";
    }
    // The catalogue, the selection and the status are all set before the page is shown, so what is
    // compared is how the page looks when newly built.
    void badgeAndCurrentServer()
    {
        QFETCH(ConnectionStatus, status);
        QFETCH(int, locations);
        QFETCH(int, selected);
        QFETCH(QString, badge);
        QFETCH(QString, name);
        QFETCH(QString, place);
        f.setCatalogue(locations);
        f.vpn->setSelectedServerIndex(selected);
        await(setStatus(status));
        auto *server = showServer();
        QCOMPARE(visibleLabel("statusBadge"), badge);
        QCOMPARE(visibleLabel("currentName"), name);
        QCOMPARE(visibleLabel("currentPlace"), place);
        const QString style = server->findChild<QLabel *>("statusBadge")->styleSheet();
        // The text on the badge is black for "Connecting" and white for the other two states, so
        // that it stays readable on each ground.
        QVERIFY(style.contains(badge == QLatin1String("Connecting") ? QStringLiteral("color: #000000") : QStringLiteral("color: #ffffff")));
        if (locations == 0)
            QCOMPARE(server->model()->rowCount(), 0);
    }

    void tabsAndSearchChooseTheList()
    {
        // Twelve locations make "location 1" match more than one name, so a filtered list can be
        // told from a single hit and from the whole list.
        f.setCatalogue(12);
        f.vpn->catalogue().toggleFavorite(f.vpn->catalogue().serverResponse().servers.at(4));
        auto *server = showServer();
        QCOMPARE(server->model()->rowCount(), 12);
        QCOMPARE(visibleLabel("listTitle"), QStringLiteral("All Servers"));

        server->setSelectedTab(1);
        QCOMPARE(visibleLabel("listTitle"), QStringLiteral("Favorite Servers"));
        // One location is marked, so the favourites tab has one row; that count also tells it
        // apart from the search results below.
        QCOMPARE(server->model()->rowCount(), 1);

        // Search open on the favourites tab: still the favourites, unfiltered.
        QTest::mouseClick(server->findChild<QPushButton *>("searchButton"), Qt::LeftButton);
        QVERIFY(f.vpn->catalogue().isSearching());
        QVERIFY(server->searchField()->isVisible());
        QTest::keyClicks(server->searchField(), QStringLiteral("location 1"));
        // The search is already at work in the catalogue, which holds its four matches, but this
        // tab goes on showing the one favourite. The matches appear when the first tab is chosen
        // again.
        QCOMPARE(server->model()->rowCount(), 1);
        QCOMPARE(f.vpn->catalogue().filteredServers().size(), 4); // 1, 10, 11, 12

        server->setSelectedTab(0);
        QCOMPARE(visibleLabel("listTitle"), QStringLiteral("All Servers"));
        QCOMPARE(server->model()->rowCount(), 4);
        // The letter is added to the text already there, giving "location 1x", which no location
        // contains.
        QTest::keyClicks(server->searchField(), QStringLiteral("x"));
        QCOMPARE(server->model()->rowCount(), 0);

        // Closing: empty field, whole catalogue, the search text kept.
        QTest::mouseClick(server->findChild<QPushButton *>("closeSearchButton"), Qt::LeftButton);
        QVERIFY(!f.vpn->catalogue().isSearching());
        QCOMPARE(f.vpn->catalogue().searchInput(), QString());
        QCOMPARE(f.vpn->catalogue().searchText(), QStringLiteral("location 1x"));
        // The kept search text must not filter any longer once the search is closed, hence all
        // twelve rows again.
        QCOMPARE(server->model()->rowCount(), 12);
        QVERIFY(server->findChild<QPushButton *>("searchButton")->isVisible());
    }

    // Deleting the last character has to do what the close button does: end the search, bring its
    // button back and list the whole catalogue.
    void emptyingTheSearchByEditingClosesIt()
    {
        f.setCatalogue(3);
        auto *server = showServer();
        QTest::mouseClick(server->findChild<QPushButton *>("searchButton"), Qt::LeftButton);
        // In a catalogue of three, "2" is found in Location 2 and its Sub 201 and nowhere else,
        // which makes one row.
        QTest::keyClicks(server->searchField(), QStringLiteral("2"));
        QCOMPARE(server->model()->rowCount(), 1);
        QTest::keyClick(server->searchField(), Qt::Key_Backspace);
        QVERIFY(!f.vpn->catalogue().isSearching());
        QVERIFY(server->findChild<QPushButton *>("searchButton")->isVisible());
        QCOMPARE(server->model()->rowCount(), 3);
    }

    // What a row shows is what finds it; a search that finds nothing says
    // so instead of leaving the list blank.
    void searchFindsCitiesAndSaysWhenNothingDoes()
    {
        f.setCatalogue(12);
        auto *server = showServer();
        QCOMPARE(visibleLabel("noMatch"), QStringLiteral("<none>"));
        QTest::mouseClick(server->findChild<QPushButton *>("searchButton"), Qt::LeftButton);
        // Typed in capitals, yet it has to find "Sub 301": the search ignores case as well as
        // looking at the sub-location's name.
        QTest::keyClicks(server->searchField(), QStringLiteral("SUB 301")); // the city on Location 3's row
        QCOMPARE(server->model()->rowCount(), 1);
        QCOMPARE(server->model()->location(0)->name, QStringLiteral("Location 3"));
        QVERIFY(server->list()->isVisible());
        QCOMPARE(visibleLabel("noMatch"), QStringLiteral("<none>"));

        // The text becomes "SUB 3019", which no row shows. The list must then be hidden, so that
        // the message does not share the page with an empty list.
        QTest::keyClicks(server->searchField(), QStringLiteral("9"));
        QCOMPARE(server->model()->rowCount(), 0);
        QCOMPARE(visibleLabel("noMatch"), QStringLiteral("No locations match"));
        QVERIFY(!server->list()->isVisible());
        // The favourites tab is never searched.
        server->setSelectedTab(1);
        QCOMPARE(visibleLabel("noMatch"), QStringLiteral("<none>"));
        // The search is still open behind the other tab, so returning to the first one has to
        // bring the message back.
        server->setSelectedTab(0);
        QCOMPARE(visibleLabel("noMatch"), QStringLiteral("No locations match"));

        // Emptying the field brings the whole list back.
        server->searchField()->selectAll();
        // With everything selected, one key press empties the field in a single edit. That closes
        // the search as well, which is why the search button is clicked again below.
        QTest::keyClick(server->searchField(), Qt::Key_Backspace);
        QCOMPARE(server->model()->rowCount(), 12);
        QVERIFY(server->list()->isVisible());
        QCOMPARE(visibleLabel("noMatch"), QStringLiteral("<none>"));

        // So does closing a search that found nothing.
        QTest::mouseClick(server->findChild<QPushButton *>("searchButton"), Qt::LeftButton);
        QTest::keyClicks(server->searchField(), QStringLiteral("Atlantis"));
        QCOMPARE(visibleLabel("noMatch"), QStringLiteral("No locations match"));
        QTest::mouseClick(server->findChild<QPushButton *>("closeSearchButton"), Qt::LeftButton);
        QCOMPARE(server->model()->rowCount(), 12);
        QVERIFY(server->list()->isVisible());
        QCOMPARE(visibleLabel("noMatch"), QStringLiteral("<none>"));
    }

    void selectionGoesByIdNotByPosition_data()
    {
        QTest::addColumn<QString>("list"); // "search", "favorites"
        QTest::newRow("search result") << "search";
        QTest::newRow("favourites") << "favorites";
    }
    // Shows a list whose rows are in another order than the catalogue, clicks one of them and
    // checks that the selected index is the location's place in the catalogue.
    void selectionGoesByIdNotByPosition()
    {
        QFETCH(QString, list);
        f.setCatalogue(12);
        // Marked from the last backwards, so the favourites stand in the order 12, 11, 10, the
        // reverse of the catalogue's.
        for (int i : {11, 10, 9})
            f.vpn->catalogue().toggleFavorite(f.vpn->catalogue().serverResponse().servers.at(i));
        auto *server = showServer();
        if (list == QLatin1String("search")) {
            // The text is set on the catalogue directly; typing into the field is covered by the
            // search cases above.
            f.vpn->catalogue().setSearchText(QStringLiteral("location 1")); // 1, 10, 11, 12
        } else {
            server->setSelectedTab(1); // 12, 11, 10
        }
        // Ids run from 1 in catalogue order, so the index is the id less one. Row 2 is Location 11
        // in the search result, which gives index 10, and Location 10 among the favourites, which
        // gives index 9; a choice by position would give 2 both times.
        const qint64 expectedId = server->model()->location(2)->id;
        clickRow(server, 2);
        QTRY_COMPARE(f.vpn->selectedServerIndex(), int(expectedId - 1));
        // Choosing a row also leads back to Home, so the tab index has to be 0 again.
        QCOMPARE(f.vpn->tabIndex(), 0);
    }

    // The star, tapped or toggled with Space on the row, marks the location
    // without choosing it.
    void favouriteToggleDoesNotSelect_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("mouse") << "mouse";
        QTest::addRow("keyboard") << "keyboard";
    }

    // Marks and unmarks a location in both ways and checks after each that neither the tab nor the
    // selection has moved, as either would mean the row had been chosen.
    void favouriteToggleDoesNotSelect()
    {
        QFETCH(QString, how);
        f.setCatalogue(3);
        f.vpn->setTabIndex(1);
        auto *server = showServer();
        toggleStar(server, 1, how);
        QCOMPARE(f.vpn->catalogue().favoriteServers().size(), 1);
        // Row 1 is the second location, whose id is 2; checking the id shows that the star of the
        // right row was operated.
        QCOMPARE(f.vpn->catalogue().favoriteServers().at(0)->id, 2);
        QCOMPARE(f.vpn->tabIndex(), 1);
        QCOMPARE(f.vpn->selectedServerIndex(), 0);
        QVERIFY(server->model()->index(1).data(ServerListModel::FavoriteRole).toBool());
        // The mark is also given as a description for screen readers, and an unmarked row has
        // none, as the next line checks.
        QCOMPARE(server->model()->index(1).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Favorite"));
        QCOMPARE(server->model()->index(0).data(Qt::AccessibleDescriptionRole).toString(), QString());
        // On the favourites tab the card goes at once when unmarked.
        server->setSelectedTab(1);
        QCOMPARE(server->model()->rowCount(), 1);
        // The favourites tab has a single row now, so the same location is row 0 here although it
        // was row 1 in the full list.
        toggleStar(server, 0, how);
        QCOMPARE(server->model()->rowCount(), 0);
        QVERIFY(f.vpn->catalogue().favoriteServers().isEmpty());
        QCOMPARE(f.vpn->tabIndex(), 1);
    }

    // A favourite whose id the catalogue no longer has cannot be selected. Clicking it has to lead
    // to the server list and leave the selected index at 0.
    void favouriteNoLongerListedOpensTheList()
    {
        f.setCatalogue(2);
        auto gone = std::make_shared<MainServer>(*f.vpn->catalogue().serverResponse().servers.at(0));
        gone->id = 77;
        f.vpn->catalogue().toggleFavorite(gone);
        auto *server = showServer();
        // The index is moved away from 1 first, so that the 1 compared at the end was set again
        // and is not left over from showServer().
        f.vpn->setTabIndex(2);
        server->setSelectedTab(1);
        clickRow(server, 0);
        QCOMPARE(f.vpn->tabIndex(), 1);
        QCOMPARE(f.vpn->selectedServerIndex(), 0);
    }

    // The number of widgets must not grow with the catalogue: 5000 rows are painted by the list's
    // delegate, and the whole page has to do with fewer than 200 widgets.
    void aLargeCatalogueHasNoWidgetPerRow()
    {
        f.setCatalogue(5000);
        auto *server = showServer();
        QCOMPARE(server->model()->rowCount(), 5000);
        QVERIFY(server->findChildren<QWidget *>().size() < 200);
        server->list()->scrollToBottom();
        // Lets the scrolling and the layout take effect before a position in the view is looked
        // up.
        QApplication::processEvents();
        // Looks up the row near the lower edge of the view. A point with no row there gives -1, so
        // this also fails if the list ends in blank space.
        QVERIFY(server->list()->indexAt(QPoint(10, server->list()->viewport()->height() - 30)).row() > 4990);
    }

    // ---- settings

    void accountLineReadsTheProfileWhenBuilt()
    {
        auto *settings = showSettings();
        QCOMPARE(settings->accountLine()->text(), QStringLiteral("Login to your account"));
        // Signing in fetches the profile in the background.
        f.auth->setEmailText(QString::fromLatin1(DevService::demoEmail()));
        f.auth->setPasswordText(QString::fromLatin1(DevService::demoPassword()));
        await(f.auth->loginUser());
        QTRY_VERIFY_WITH_TIMEOUT(f.vpn->profile().userProfile().has_value(), 5000);
        QCOMPARE(f.vpn->tabIndex(), 0);
        // The line is read when the page is built, so it needs a new page. Signing in has put the
        // index back to 0, and showSettings() therefore builds the settings again.
        QCOMPARE(showSettings()->accountLine()->text(), QStringLiteral("Demo User"));
    }

    // The switch and the setting agree however the switch is operated.
    void killSwitchFollowsTheController_data()
    {
        // Three other cases take their rows from here as well, so a way added to this list is
        // tried on all of them. The words have to match what operate() compares: "mouse" and
        // "keyboard" are named there, and any other goes to the accessible action.
        QTest::addColumn<QString>("how");
        QTest::addRow("mouse") << "mouse";
        QTest::addRow("keyboard") << "keyboard";
        QTest::addRow("accessible toggle action") << "accessible";
    }
    // Operates the switch twice, so it is seen going on and off, and compares the controller, the
    // switch and the store after the first step.
    void killSwitchFollowsTheController()
    {
        QFETCH(QString, how);
        auto *settings = showSettings();
        QAbstractButton *button = settings->killSwitch();
        QVERIFY(!button->isChecked());
        operate(button, how);
        QTRY_VERIFY(f.vpn->connection().killSwitchEnabled());
        QVERIFY(button->isChecked());
        // The store is written apart from the controller's change, so its value is awaited on its
        // own.
        QTRY_VERIFY(f.store->read(QString(keys::killSwitchEnabled)) == Json(true));
        operate(button, how);
        QTRY_VERIFY(!f.vpn->connection().killSwitchEnabled());
        QVERIFY(!button->isChecked());
    }

    // "Always require VPN" and "Allow local network" show what the service
    // says holds, however the switch is operated; Home says "Blocked" while
    // the rules hold with no tunnel up, and the service is handed the
    // catalogue's agents.
    void protectionSwitchesFollowTheService_data() { killSwitchFollowsTheController_data(); }
    void protectionSwitchesFollowTheService()
    {
        QFETCH(QString, how);
        // The agents handed to the service are taken from the catalogue, so it must not be empty
        // when the switches are operated.
        f.setCatalogue(2);
        auto *settings = showSettings();
        for (QAbstractButton *button : {settings->alwaysRequireVpn(), settings->localNetwork()}) {
            QVERIFY(button && !button->isChecked());
            operate(button, how);
            // The switch shows what the service has answered, not the click itself, so its new
            // state has to be awaited.
            QTRY_VERIFY(button->isChecked());
        }
        QVERIFY(f.vpn->connection().alwaysRequireVpn() && f.vpn->connection().localNetwork());
        // No tunnel is up in this case, so with "Always require VPN" on the rules block all
        // traffic, and Home's line has to say so.
        QVERIFY(f.vpn->connection().blocked());
        QVERIFY(!f.probe.handedAgents.isEmpty());
        QVERIFY(f.probe.handedAgents.first().endsWith(QStringLiteral(":5000")));
        showHomeIn(ConnectionStatus::disconnected);
        QCOMPARE(visibleLabel("securityLine"), QStringLiteral("Blocked: connect to go online"));
        // Turned off elsewhere (another window, root's hand): the switch follows.
        f.probe.protection = {};
        // The service's state was changed behind the controller's back; the controller takes it up
        // when it reads the protection again.
        await(f.vpn->connection().readProtection());
        QCOMPARE(visibleLabel("securityLine"), QStringLiteral("Your connection is not secure"));
        // Showing Home replaced the settings page, so the pointer is fetched again before its
        // switches are read.
        settings = showSettings();
        QVERIFY(!settings->alwaysRequireVpn()->isChecked() && !settings->localNetwork()->isChecked());
    }

    // The start options: one setting behind Settings' switches and the
    // tray's menu, whichever changes it and however it is operated.
    void startOptionsInSettingsAndTheTray_data() { killSwitchFollowsTheController_data(); }
    void startOptionsInSettingsAndTheTray()
    {
        QFETCH(QString, how);
        QTemporaryDir config; // the user's config folder, for the autostart entry
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        // The guard runs on every way out, the early return of a failed check included, so the
        // temporary folder does not stay in the environment for the cases that follow.
        const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", saved); });
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        TrayModel model(*f.vpn);
        DesktopNotifications notifications;
        // The tray is built on the model, the window and the notifications. Being declared after
        // the other two, it is also destroyed before them.
        SystemTray tray(model, *f.window, notifications);
        // Finds a menu entry by its text and gives null if there is none, which the check below
        // turns into a failure before the entry is used.
        const auto menuItem = [&tray](const QString &text) -> QAction * {
            for (QAction *action : tray.menu()->actions())
                if (action->text() == text)
                    return action;
            return nullptr;
        };
        QAction *trayAtLogin = menuItem(QStringLiteral("Start at login"));
        QAction *trayOnStart = menuItem(QStringLiteral("Connect on start"));
        QVERIFY(trayAtLogin && trayOnStart);

        auto *settings = showSettings();
        auto *atLogin = settings->findChild<QAbstractButton *>("startAtLoginSwitch");
        auto *onStart = settings->findChild<QAbstractButton *>("connectOnStartSwitch");
        QVERIFY(atLogin && onStart);
        QVERIFY(!atLogin->isChecked() && !onStart->isChecked());
        QVERIFY(settings->tile(QStringLiteral("Start at login")) && settings->tile(QStringLiteral("Connect on start")));

        operate(atLogin, how);
        // Starting at login is settled within the click and can be compared at once, whereas the
        // other option is awaited in the store.
        QVERIFY(f.vpn->startsAtLogin());
        QVERIFY(atLogin->isChecked() && trayAtLogin->isChecked());
        operate(onStart, how);
        QTRY_VERIFY(f.store->read(QString(keys::autoConnect)) == Json(true));
        QVERIFY(onStart->isChecked() && trayOnStart->isChecked());

        // From the tray, Settings follows.
        trayAtLogin->toggle();
        // The entry was toggled in the tray, so this and the next line show the change travelling
        // the other way, through the shared setting to the switch on the page.
        QVERIFY(!f.vpn->startsAtLogin());
        QVERIFY(!atLogin->isChecked());
        trayOnStart->toggle();
        // Turning the option off stores a plain false; the key is not removed.
        QTRY_VERIFY(f.store->read(QString(keys::autoConnect)) == Json(false));
        QVERIFY(!onStart->isChecked());
    }

    // Where the tunnel service cannot hold a kill switch (Windows without a
    // usable firewall engine), the switch cannot be turned on and its line
    // says why; once it can, both come back.
    void killSwitchUnavailable()
    {
        // The page is built while the kill switch is still available, so the switch on view has to
        // change by itself.
        auto *settings = showSettings();
        QAbstractButton *button = settings->killSwitch();
        f.probe.killSwitchAvailable = false;
        // The probe's answer is asked for when the controller initialises, so this call is what
        // makes the changed availability known.
        await(f.vpn->connection().initWireguard());
        QVERIFY(!button->isEnabled());
        const QString unavailable = QStringLiteral("Unavailable: the firewall cannot be used");
        QVERIFY(settings->findChildren<QLabel *>().end()
                != std::find_if(settings->findChildren<QLabel *>().begin(), settings->findChildren<QLabel *>().end(),
                                [&](QLabel *label) { return label->text() == unavailable; }));
        f.probe.killSwitchAvailable = true;
        await(f.vpn->connection().initWireguard());
        QVERIFY(button->isEnabled());
    }

    // The list's tab pills: the pill operated chooses its list; the chosen
    // one, operated again, stays chosen.
    void tabPillsFollowEveryWayOfOperating_data() { killSwitchFollowsTheController_data(); }
    void tabPillsFollowEveryWayOfOperating()
    {
        QFETCH(QString, how);
        // The pills need no particular number of locations; each operation is checked by the
        // list's title.
        f.setCatalogue(3);
        auto *server = showServer();
        auto *all = server->findChild<QPushButton *>("allServersTab");
        auto *favorites = server->findChild<QPushButton *>("favoritesTab");
        // The favourites pill comes twice in a row to cover operating the chosen one, where a
        // simple toggle would uncheck it. The other pill then moves the choice back.
        for (auto [pill, title] : {std::pair{favorites, "Favorite Servers"}, std::pair{favorites, "Favorite Servers"},
                                   std::pair{all, "All Servers"}}) {
            operate(pill, how);
            QCOMPARE(visibleLabel("listTitle"), QString::fromLatin1(title));
            QVERIFY(pill->isChecked());
            // One pill is checked at a time, so the other one has to be off after every step.
            QCOMPARE((pill == all ? favorites : all)->isChecked(), false);
        }
    }
    // Its message names the platform it runs on.
    void protocolTileOnlyShowsItsMessage()
    {
        // A protocol other than the one the message names is set first, so the comparison below
        // can show that the tile changes nothing.
        f.vpn->setProtocol(Protocol::openVPN);
        auto *settings = showSettings();
        QTest::mouseClick(settings->tile(QStringLiteral("Protocol")), Qt::LeftButton);
#ifdef Q_OS_WIN
        QCOMPARE(f.plainMessage(), QStringLiteral("Protocol Fixed / WireGuard is the default protocol for Windows."));
#else
        QCOMPARE(f.plainMessage(), QStringLiteral("Protocol Fixed / WireGuard is the default protocol for Linux."));
#endif
        QVERIFY(f.navigation->currentPlainMessage()->atBottom());
        QCOMPARE(f.vpn->protocol(), Protocol::openVPN);
        QCOMPARE(f.current(), QStringLiteral("Bottomnav"));
    }

    // The row for the apps is left out on Windows, where that tile is disabled and opens no
    // screen.
    void tilesOpenTheirScreens_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("screen");
        QTest::newRow("report") << "Server Report" << "Serverreport";
        QTest::newRow("privacy") << "Privacy Policy" << "PrivacyPolicyScreen";
        QTest::newRow("terms") << "Terms of Service" << "TermsOfServiceScreen";
        QTest::newRow("feedback") << "Send Feedback" << "FeedbackScreen";
#ifndef Q_OS_WIN
        QTest::newRow("apps outside the VPN") << "Apps outside the VPN" << "AppsOutsideVpnScreen";
#endif
    }
    void tilesOpenTheirScreens()
    {
        QFETCH(QString, tile);
        QFETCH(QString, screen);
        auto *settings = showSettings();
        QTest::mouseClick(settings->tile(tile), Qt::LeftButton);
        // The screen lies on top of the frame and does not replace it, which is what lets the back
        // arrow return to the settings.
        QCOMPARE(f.stack(), (QStringList{"Bottomnav", screen}));
        // Without a name, findChild() gives the first push button it meets in the screen. The
        // arrow therefore has to stay first; a button placed before it would be clicked instead.
        QTest::mouseClick(f.navigation->currentScreen()->findChild<QPushButton *>(), Qt::LeftButton); // back arrow
        QCOMPARE(f.current(), QStringLiteral("Bottomnav"));
    }

    // Where apps cannot be kept outside the VPN (Windows), the tile says so
    // and why, and opens nothing.
    void appsOutsideTheVpnSayWhereTheyAreUnavailable()
    {
        auto *settings = showSettings();
        SettingsTile *tile = settings->tile(QStringLiteral("Apps outside the VPN"));
        // The tile is there on both platforms; its description and whether it is enabled are what
        // differ.
        QVERIFY(tile);
#ifdef Q_OS_WIN
        QVERIFY(tile->accessibleDescription().startsWith(QStringLiteral("Unavailable on Windows\nWindows lets apps")));
        QVERIFY(!tile->isEnabled());
        QTest::mouseClick(tile, Qt::LeftButton);
        QCOMPARE(f.stack(), QStringList{"Bottomnav"});
#else
        QCOMPARE(tile->accessibleDescription(), QStringLiteral("Chosen apps bypass the tunnel"));
        QVERIFY(tile->isEnabled());
#endif
    }

    // Blanks round the word are forgiven, but letter case and blanks within it count: "Delete" and
    // "DEL ETE" leave the button off.
    void deleteConfirmationRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("armed");
        QTest::newRow("exact") << "DELETE" << true;
        QTest::newRow("surrounding blanks") << "  DELETE\t" << true;
        QTest::newRow("lower case") << "delete" << false;
        QTest::newRow("capitalised") << "Delete" << false;
        QTest::newRow("one letter more") << "DELETEX" << false;
        QTest::newRow("blank inside") << "DEL ETE" << false;
        QTest::newRow("empty") << "" << false;
    }
    // Types the row's text into a new dialog and checks both the rule and the button that depends
    // on it, since the button is what guards the deletion.
    void deleteConfirmationRule()
    {
        QFETCH(QString, typed);
        QFETCH(bool, armed);
        auto *settings = showSettings();
        ModalOverlay *overlay = showDeleteAccountDialog(settings, *f.auth);
        auto *dialog = qobject_cast<_DeleteAccountDialog *>(overlay->content());
        QTest::keyClicks(dialog->confirmInput(), typed);
        QCOMPARE(dialog->isConfirmed(), armed);
        QCOMPARE(dialog->deleteButton()->isEnabled(), armed);
        // The dialog is closed again without deleting anything, so no overlay is left open when
        // the fixture closes the window.
        overlay->dismiss();
    }

    void deleteDialogClosesOnlyByItsButtons()
    {
        auto *settings = showSettings();
        QTest::mouseClick(settings->tile(QStringLiteral("Delete Account")), Qt::LeftButton);
        // A QPointer is used because the overlay is deleted on closing: waiting for it to become
        // null waits for the deletion and not just for the dialog to be hidden.
        QPointer<ModalOverlay> overlay = f.window->findChild<ModalOverlay *>();
        QVERIFY(overlay && overlay->isVisible());
        // The same click closes the logout dialog. Here it must not, as it could throw away a
        // confirmation half typed.
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5)); // outside the dialog
        QVERIFY(overlay && overlay->isVisible());
        auto *dialog = qobject_cast<_DeleteAccountDialog *>(overlay->content());
        // Typed with a blank on both sides, to see further down that the service is sent the bare
        // word.
        QTest::keyClicks(dialog->confirmInput(), QStringLiteral(" DELETE "));
        QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
        QTRY_VERIFY(!overlay);
        QTRY_COMPARE(f.service->requestsTo("/v1/user/delete").size(), 1);
        const DevRequest request = f.service->requestsTo("/v1/user/delete").at(0);
        // The word may travel in the body or in the query, so either is accepted.
        QVERIFY2(request.body.contains("\"DELETE\"") || request.query.contains("DELETE"), request.body.constData());
        // A blank that was not trimmed would show as a space before the word in the body, or as
        // %20 in the query.
        QVERIFY(!request.body.contains(" DELETE") && !request.query.contains("%20DELETE"));
    }

    void deleteDialogEscapeAndCancel_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("Cancel") << false;
    }
    void deleteDialogEscapeAndCancel()
    {
        QFETCH(bool, escape);
        auto *settings = showSettings();
        QPointer<ModalOverlay> overlay = showDeleteAccountDialog(settings, *f.auth);
        auto *dialog = qobject_cast<_DeleteAccountDialog *>(overlay->content());
        // The word is typed in full first, so the deletion could go ahead, and leaving the dialog
        // has to prevent it all the same.
        QTest::keyClicks(dialog->confirmInput(), QStringLiteral("DELETE"));
        if (escape)
            QTest::keyClick(dialog->confirmInput(), Qt::Key_Escape);
        else
            QTest::mouseClick(f.visibleWithText<QPushButton>(QStringLiteral("Cancel")), Qt::LeftButton);
        QTRY_VERIFY(!overlay);
        // A request that was sent by mistake gets time to arrive before the list is checked for
        // being empty.
        settle(50);
        QVERIFY(f.service->requestsTo("/v1/user/delete").isEmpty());
    }

    // Opens the dialog twice: the first is dismissed by a click outside and must leave the user
    // signed in, the second signs out through its button.
    void logoutDialogTapOutsideClosesAndLogoutSignsOut()
    {
        auto *settings = showSettings();
        QTest::mouseClick(settings->tile(QStringLiteral("Logout")), Qt::LeftButton);
        QPointer<ModalOverlay> overlay = f.window->findChild<ModalOverlay *>();
        QVERIFY(f.showsText(QStringLiteral("Are you sure you want to log out? By logging out your VPN will be disconnected")));
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!overlay);
        QTest::mouseClick(settings->tile(QStringLiteral("Logout")), Qt::LeftButton);
        // The pointer went null with the first overlay, so the new one has to be looked up.
        overlay = f.window->findChild<ModalOverlay *>();
        QTest::mouseClick(overlay->findChild<QPushButton *>("logoutButton"), Qt::LeftButton);
        // Login has to be the only screen left, so that nothing leads back into the signed-in
        // frame.
        QTRY_COMPARE(f.stack(), QStringList{"Login"});
        QTRY_VERIFY(!overlay);
        // Signing out also removes the token from the store; a key without a value reads as null.
        QVERIFY(f.store->read(QString(keys::token)).is_null());
    }

private:
    // A checkable button operated as a user would: the mouse, the keyboard,
    // or a screen reader's toggle action (which toggles without a click).
    static void operate(QAbstractButton *button, const QString &how)
    {
        if (how == "mouse") {
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (how == "keyboard") {
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Space);
        } else {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
            // A failed check here returns from this helper only. The case goes on to its next
            // line, but it is already marked as failed.
            QVERIFY(accessible && accessible->actionInterface());
            // The action has to be among those the button offers, as a screen reader would not
            // present it otherwise.
            QVERIFY(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
            accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        }
    }

    // Sets the stage the probe reports and then has the controller read it, so the status comes
    // about as it would from a real tunnel. Callers await the task before they look at the result.
    QCoro::Task<void> setStatus(ConnectionStatus status)
    {
        f.probe.stage = stageOf(status);
        co_await f.vpn->connection().listenWireguardStatus();
    }

    // Sets the status before the frame is shown, so that Home is built in it. The pointer is good
    // until the tab changes or another frame is shown, and it is null if the body is not Home.
    Home *showHomeIn(ConnectionStatus status)
    {
        await(setStatus(status));
        auto *frame = f.show<Bottomnav>("Bottomnav");
        f.vpn->setTabIndex(0);
        QApplication::processEvents();
        return qobject_cast<Home *>(frame->body());
    }

    // Shows a new frame and turns it to tab 1. The body is read after the index is set, because
    // that is what puts the server list in place.
    Server *showServer()
    {
        auto *frame = f.show<Bottomnav>("Bottomnav");
        f.vpn->setTabIndex(1);
        QApplication::processEvents();
        return qobject_cast<Server *>(frame->body());
    }

    // Keeps the frame that is already on view and opens one only if another screen, or none, is
    // current. This lets a case change tabs or sign in and then look at the settings within the
    // same frame.
    Setting *showSettings()
    {
        auto *frame = qobject_cast<Bottomnav *>(f.navigation->currentScreen());
        if (!frame)
            frame = f.show<Bottomnav>("Bottomnav");
        f.vpn->setTabIndex(2);
        QApplication::processEvents();
        return qobject_cast<Setting *>(frame->body());
    }

    // visualRect() gives coordinates of the viewport, so the click is sent there and not to the
    // list. The row has to be in view, and the point must stay clear of the star, which
    // toggleStar() is for.
    static void clickRow(Server *server, int row)
    {
        const QRect rect = server->list()->visualRect(server->model()->index(row));
        QTest::mouseClick(server->list()->viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(60, 20));
    }

    // By keyboard the row is made current and Space is sent to the list. By mouse the delegate is
    // asked where it draws the star in that row, so the click follows the star if its place
    // changes.
    static void toggleStar(Server *server, int row, const QString &how)
    {
        const QModelIndex index = server->model()->index(row);
        if (how == "keyboard") {
            server->list()->setFocus();
            server->list()->setCurrentIndex(index);
            QTest::keyClick(server->list(), Qt::Key_Space);
            return;
        }
        const QRect toggle = ServerItemDelegate::toggleRect(server->list()->visualRect(index));
        QTest::mouseClick(server->list()->viewport(), Qt::LeftButton, {}, toggle.center());
    }

    // Searches the whole window by object name and keeps the widgets that are on view. isVisible()
    // is false as soon as any parent is hidden, so widgets on a hidden part of a page are left
    // out.
    template <typename T = QWidget>
    QList<T *> visibleNamed(const QString &name) const
    {
        QList<T *> found;
        for (T *widget : f.window->findChildren<T *>(name)) {
            if (widget->isVisible())
                found << widget;
        }
        return found;
    }
    bool visible(const QString &name) const { return !visibleNamed(name).isEmpty(); }
    QString visibleLabel(const QString &name) const
    {
        const QList<QLabel *> labels = visibleNamed<QLabel>(name);
        return labels.isEmpty() ? QStringLiteral("<none>") : labels.first()->text();
    }

    ScreenFixture f;
    QImage unframed; // the widget under test, as it looks without a focus frame
};

// The test object is declared after the application, so the fixture inside it is destroyed while
// the application still exists, as widgets require.
static int runSuite(int argc, char *argv[])
{
    QApplication app(argc, argv);
    theme::apply(app);
    TestUiMain test;
    return QTest::qExec(&test, argc, argv);
}

BRONTAVIA_SUITE_MAIN(runSuite)
#include "tst_ui_main.moc"
