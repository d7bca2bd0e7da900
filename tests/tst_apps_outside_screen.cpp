// Settings → "Apps outside the VPN": the installed applications as the XDG
// folders list them, in the user's language; the chosen ones first, a
// search, a switch each that asks the tunnel service; the launcher offered
// where the desktop starts apps in no unit of their own; all of it by
// keyboard alone.
#include "controller/apps_outside_vpn.h"
#include "models/desktop_apps.h"
#include "support/files.h"
#include "support/screen_fixture.h"
#include "support/stand_in_tunnel_service.h"
#include "ui/screens/apps_outside_vpn_screen.h"
#include "ui/widgets/toggle_switch.h"
#include "support/suite_main.h"

#include <QLineEdit>
#include <QPushButton>

using namespace testing_support;

namespace {

// `name` and `more` go in as raw file text, so a caller writes the format's escapes itself. `more`
// follows Exec directly: a plain key such as NoDisplay=true still belongs to [Desktop Entry],
// while text that opens with a header of its own starts a second group.
QByteArray entry(const QByteArray &name, const QByteArray &more = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + more;
}

} // namespace

// The desktop files and the environment are written once and stay as they are; what a test may
// change is put back by init(): the window of the fixture, and the service's list, log of requests
// and failures. A test therefore starts with Stellar Racing alone outside the VPN.
class TestAppsOutsideScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        f.startService();
        m_service = std::make_unique<StandInTunnelService>(m_dir.filePath("tunnel.sock"));
        qputenv("BRONTAVIA_TUNNEL_SOCKET", m_dir.filePath("tunnel.sock").toUtf8());
        // The user's folder, and the system's with a copy the user's hides.
        for (const char *folder : {"home/applications", "system/applications/kde4"})
            QVERIFY(QDir().mkpath(m_dir.filePath(folder)));
        writeFile(m_dir.filePath("home/applications/org.example.Game.desktop"), entry("Stellar Racing"));
        writeFile(m_dir.filePath("home/applications/org.example.Bank.desktop"), entry("Northwind Bank"));
        writeFile(m_dir.filePath("system/applications/org.example.Bank.desktop"), entry("Old Bank"));
        // An id is the path below applications/ with its slashes turned into dashes, so
        // kde4/konsole.desktop is expected as "kde4-konsole.desktop".
        writeFile(m_dir.filePath("system/applications/kde4/konsole.desktop"), entry("Konsole"));
        // Present on disk and yet in none of the lists expected below.
        writeFile(m_dir.filePath("system/applications/org.example.Hidden.desktop"), entry("Hidden", "NoDisplay=true\n"));
        // Both variables point into the temporary folder, so applications installed on the machine
        // cannot slip into the exact lists compared below.
        qputenv("XDG_DATA_HOME", m_dir.filePath("home").toUtf8());
        qputenv("XDG_DATA_DIRS", m_dir.filePath("system").toUtf8());
    }
    void init()
    {
        f.open();
        // Cleared after the fixture has opened: a request that a test finds here was made during
        // that test.
        m_service->requests.clear();
        m_service->failing.clear();
        // The service's list is text, one desktop id to a line.
        m_service->outsideApps = "org.example.Game.desktop\n";
    }
    void cleanup() { f.close(); }

    // An empty expected name stands for an entry that must not be offered.
    void anEntryReadsInTheUsersLanguage_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("name");
        const QByteArray names = "Name=Files\nName[de]=Dateien\nName[de_AT]=Dateien (AT)\nIcon=org.gnome.Nautilus\n";
        QTest::addRow("the whole locale") << "[Desktop Entry]\nType=Application\n" + names << "de_AT" << "Dateien (AT)";
        // de_DE has no key of its own, so the country is dropped and Name[de] answers; with fr_FR
        // neither step finds a key and the plain Name is left.
        QTest::addRow("its language") << "[Desktop Entry]\nType=Application\n" + names << "de_DE" << "Dateien";
        QTest::addRow("none of them") << "[Desktop Entry]\nType=Application\n" + names << "fr_FR" << "Files";
        QTest::addRow("an escaped space") << entry("Two\\sWords") << "en" << "Two Words";
        // The second group has a Name too; reading on past [Desktop Entry] would give "New
        // Window".
        QTest::addRow("an action's name is not the app's")
            << entry("Browser", "[Desktop Action new]\nName=New Window\n") << "en" << "Browser";
        QTest::addRow("hidden") << entry("Gone", "Hidden=true\n") << "en" << "";
        QTest::addRow("not shown") << entry("Helper", "NoDisplay=true\n") << "en" << "";
        QTest::addRow("a link") << QByteArray("[Desktop Entry]\nType=Link\nName=Site\nURL=x\n") << "en" << "";
        QTest::addRow("no name") << QByteArray("[Desktop Entry]\nType=Application\nExec=x\n") << "en" << "";
        QTest::addRow("another group only") << QByteArray("[Other]\nType=Application\nName=X\n") << "en" << "";
    }
    void anEntryReadsInTheUsersLanguage()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, locale);
        QFETCH(QString, name);
        const std::optional<DesktopApp> app = desktopapps::read(QStringLiteral("x.desktop"), text, locale);
        // A rejected entry and an app with an empty name look the same here, as both compare as an
        // empty text.
        QCOMPARE(app ? app->name : QString(), name);
    }

    // Four visible files give three apps: the two Bank files share one id, and the name from the
    // user's folder wins over "Old Bank". The expected order is alphabetical by id and by name
    // alike, so this test does not tell which of them sorts.
    void everyAppIsListedOnceByItsId()
    {
        const QList<DesktopApp> apps = desktopapps::installed(desktopapps::folders(), QStringLiteral("en"));
        QStringList shown;
        for (const DesktopApp &app : apps)
            shown << app.id + u'=' + app.name;
        QCOMPARE(shown, (QStringList{"kde4-konsole.desktop=Konsole", "org.example.Bank.desktop=Northwind Bank",
                                     "org.example.Game.desktop=Stellar Racing"}));
    }

    // The last part of the path decides. The terminal's child also sits under app.slice, but in a
    // vte-spawn scope, so the slice alone is not enough; the KDE row has a further slice in
    // between and still counts, for its scope begins with "app-".
    void theDesktopsUnitsAreToldByTheWindowsOwnCgroup_data()
    {
        QTest::addColumn<QString>("cgroup");
        QTest::addColumn<bool>("units");
        QTest::addRow("GNOME") << "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                  "app-gnome-brontavia-4312.scope\n" << true;
        QTest::addRow("KDE, in a slice of its own") << "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                                       "app-org.kde.x.slice/app-brontavia-a1b2.scope\n" << true;
        QTest::addRow("a login session") << "0::/user.slice/user-1000.slice/session-2.scope\n" << false;
        QTest::addRow("a terminal's child") << "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                               "vte-spawn-1.scope\n" << false;
        QTest::addRow("no systemd") << "0::/\n" << false;
    }
    void theDesktopsUnitsAreToldByTheWindowsOwnCgroup()
    {
        QFETCH(QString, cgroup);
        QFETCH(bool, units);
        QCOMPARE(AppsOutsideVpn::desktopStartsAppsInUnits(cgroup), units);
    }

    // Off for every app until chosen; the service's list comes first.
    void theChosenAppsComeFirst()
    {
        auto *screen = f.show<AppsOutsideVpnScreen>("AppsOutsideVpnScreen");
        // Waits, because the service's list may come after the screen is shown. Game moves ahead
        // of the other two, which keep their order from the installed list.
        QTRY_COMPARE(screen->shownIds(), (QStringList{"org.example.Game.desktop", "kde4-konsole.desktop",
                                                      "org.example.Bank.desktop"}));
        QVERIFY(screen->switchOf("org.example.Game.desktop")->isChecked());
        QVERIFY(!screen->switchOf("org.example.Bank.desktop")->isChecked());
        QVERIFY(!screen->switchOf("kde4-konsole.desktop")->isChecked());
        QVERIFY(m_service->requests.contains("outside show Brontavia"));

        // Typed in capitals against "Northwind Bank": the search does not regard case.
        QTest::keyClicks(screen->search(), "BANK");
        QCOMPARE(screen->shownIds(), QStringList{"org.example.Bank.desktop"});
        screen->search()->setText("konsole");
        QCOMPARE(screen->shownIds(), QStringList{"kde4-konsole.desktop"}); // by id too
        screen->search()->setText("nothing like it");
        QVERIFY(screen->shownIds().isEmpty());
        QVERIFY(screen->findChild<QLabel *>("noAppsFound")->isVisible());
    }

    // A switch asks the service for the whole list; it shows what the
    // service keeps, and a refusal leaves it as it was.
    void aSwitchChangesTheServicesList()
    {
        auto *screen = f.show<AppsOutsideVpnScreen>("AppsOutsideVpnScreen");
        // The click below must add to a list that already holds Game; waiting for its switch makes
        // sure the service's answer is in.
        QTRY_VERIFY(screen->switchOf("org.example.Game.desktop")->isChecked());
        ToggleSwitch *bank = screen->switchOf("org.example.Bank.desktop");
        QTest::mouseClick(bank, Qt::LeftButton);
        QTRY_VERIFY(bank->isChecked());
        QVERIFY(m_service->requests.contains("outside set Brontavia"));
        // Bank stands first although it was chosen last, so the list is kept sorted and not in the
        // order of the clicks. The store must hold the same two ids.
        QCOMPARE(screen->controller().chosen(),
                 (QStringList{"org.example.Bank.desktop", "org.example.Game.desktop"}));
        QVERIFY(f.store->read(QString(keys::selectedApps))
                == Json::array({"org.example.Bank.desktop", "org.example.Game.desktop"}));

        m_service->failing = {"outside set"};
        QTest::mouseClick(screen->switchOf("org.example.Game.desktop"), Qt::LeftButton);
        // The switch is judged only when the request is over; a look at it before then would say
        // nothing about the refusal.
        QTRY_VERIFY(!screen->controller().busy());
        QVERIFY(screen->switchOf("org.example.Game.desktop")->isChecked());
        QTRY_VERIFY(f.showsText(QStringLiteral("The apps outside the VPN could not be changed. Check that Brontavia "
                                               "VPN is installed, then try again.")));
    }

    void theKeyboardAloneChoosesAnApp()
    {
        auto *screen = f.show<AppsOutsideVpnScreen>("AppsOutsideVpnScreen");
        QTRY_COMPARE(screen->shownIds().size(), 3);
        // QApplication::focusWidget() is null unless a window of the application is active, and
        // the steps below send their keys to it.
        f.window->activateWindow();
        screen->findChild<QPushButton *>()->setFocus(Qt::TabFocusReason); // the back button
        // Back, the launcher's copy button (this test runs in no app unit), the search.
        for (int step = 0; step < 4 && QApplication::focusWidget() != screen->search(); ++step)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), screen->search());
        // Leaves Northwind Bank as the one row, which makes its switch the next stop of the Tab
        // key.
        QTest::keyClicks(screen->search(), "north");
        QTRY_VERIFY(screen->switchOf("org.example.Bank.desktop")->isVisible()); // the rows are drawn
        QTest::keyClick(screen->search(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), screen->switchOf("org.example.Bank.desktop"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(screen->switchOf("org.example.Bank.desktop")->isChecked());
        QVERIFY(m_service->requests.contains("outside set Brontavia"));
    }

    // This test runs in no app unit of a desktop: the launcher is offered.
    void theLauncherIsOfferedWhereTheDesktopStartsNoUnits()
    {
        // Without an argument the answer is about this process itself, so it depends on how the
        // test was started; inside an app unit the offer has no reason to show.
        if (AppsOutsideVpn::desktopStartsAppsInUnits())
            QSKIP("this test runs inside a desktop's app unit");
        auto *screen = f.show<AppsOutsideVpnScreen>("AppsOutsideVpnScreen");
        auto *command = screen->findChild<QLabel *>("launcherCommand");
        QVERIFY(command && command->isVisible());
        QCOMPARE(command->text(), QStringLiteral("brontavia --outside-vpn -- COMMAND"));
    }

private:
    ScreenFixture f;
    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it: the service is gone when the folder with
    // its socket is removed.
    std::unique_ptr<StandInTunnelService> m_service;
};

BRONTAVIA_TEST_MAIN(TestAppsOutsideScreen)
#include "tst_apps_outside_screen.moc"
