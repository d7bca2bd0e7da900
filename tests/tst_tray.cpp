// The tray: its menu and icon follow the controller (with recording tunnel
// backends), its actions drive it, Quit disconnects first, protection lost
// and back is told, closing the window keeps the client only while a tunnel
// is up and a tray is there, and a second start raises the first (two real
// processes).
#include "app/main_window.h"
#include "app/single_instance.h"
#include "core/instance_address.h"
#include "core/login_start.h"
#include "support/files.h"
#include "support/catalogue_builder.h"
#include "support/connection_fixture.h"
#include "ui/tray/system_tray.h"
#include "ui/theme.h"
#include "ui/tray/tray_icons.h"
#include "ui/tray/tray_model.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace testing_support;

namespace {
const QString kAgent = QStringLiteral("127.0.76.1");
}

class TestTray : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_fx.startAgent()); }

    void init()
    {
        m_fx.reset();
        m_fx.setCredentials(QStringLiteral("dave"), QStringLiteral("dave-Pass-1"));
        m_fx.vpn->catalogue().setCatalogue(makeCatalogue({makeLocation(1, {{kAgent}}), makeLocation(2, {{kAgent}})}));
        await(m_fx.vpn->connection().initWireguard());
        m_model = std::make_unique<TrayModel>(*m_fx.vpn);
        m_tray = std::make_unique<SystemTray>(*m_model, m_window);
    }
    void cleanup()
    {
        m_tray.reset();
        m_model.reset();
        m_fx.finish();
    }

    void menuFollowsTheStatus()
    {
        QCOMPARE(m_tray->toggleAction()->text(), QStringLiteral("Connect"));
        QCOMPARE(m_model->icon(), TrayModel::Icon::disconnected);
        const QString location = m_tray->locationAction()->text();
        QVERIFY(!location.isEmpty() && location != QStringLiteral("No location selected"));
        QVERIFY(!m_tray->locationAction()->isEnabled());

        m_tray->toggleAction()->trigger();
        QTRY_COMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connected);
        QCOMPARE(m_tray->toggleAction()->text(), QStringLiteral("Disconnect"));
        QCOMPARE(m_model->icon(), TrayModel::Icon::connected);
        QCOMPARE(m_model->toolTip(), QStringLiteral("Brontavia: Connected\n") + location);
        QVERIFY(m_fx.probe.calls.join(u'|').contains(QStringLiteral("start ") + kAgent));

        m_tray->toggleAction()->trigger();
        QTRY_COMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
        QCOMPARE(m_fx.probe.calls.last(), QStringLiteral("stop"));
        QCOMPARE(m_tray->toggleAction()->text(), QStringLiteral("Connect"));

        // Every entry has a name a screen reader can say.
        for (QAction *action : m_tray->menu()->actions())
            QVERIFY(action->isSeparator() || !action->text().isEmpty());
    }

    void quitWhileConnectedDisconnectsFirst()
    {
        await(m_fx.vpn->toggleVpn());
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connected);
        QStringList callsAtQuit;
        connect(m_model.get(), &TrayModel::quitReady, this, [&] { callsAtQuit = m_fx.probe.calls; });
        m_tray->quitAction()->trigger();
        QTRY_VERIFY(!callsAtQuit.isEmpty());
        QCOMPARE(callsAtQuit.last(), QStringLiteral("stop"));
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);

        // Disconnected, Quit stops nothing.
        const int calls = m_fx.probe.calls.size();
        QSignalSpy ready(m_model.get(), &TrayModel::quitReady);
        await(m_model->quit());
        QCOMPARE(ready.size(), 1);
        QCOMPARE(m_fx.probe.calls.size(), calls);
    }

    // A tunnel that drops underneath is told ("Reconnecting" while the
    // client raises it again), and so is its return; the user's own
    // disconnect is not "lost".
    void protectionLostAndBack()
    {
        QSignalSpy lost(m_model.get(), &TrayModel::protectionLost);
        QSignalSpy back(m_model.get(), &TrayModel::protectionRestored);
        await(m_fx.vpn->toggleVpn());
        m_fx.vpn->connection().startGettingStage();
        m_fx.probe.startDelayMs = 500;
        m_fx.probe.stage = WireguardStage::disconnected;
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 3000);
        QCOMPARE(lost.first().at(0).toString(), m_model->locationText());
        QVERIFY(lost.first().at(1).toBool()); // the client is reconnecting
        QCOMPARE(m_model->statusText(), QStringLiteral("Reconnecting"));
        QTRY_COMPARE_WITH_TIMEOUT(back.size(), 1, 3000);
        QCOMPARE(m_model->statusText(), QStringLiteral("Connected"));
        m_fx.probe.startDelayMs = 0;

        await(m_fx.vpn->toggleVpn()); // the user's disconnect
        settle(1200);
        QCOMPARE(lost.size(), 1);
    }

    // A location change leaves on purpose: no "lost" notice. While a tunnel
    // is under way the tray names the place it goes to, not the selection.
    void aLocationChangeIsNotALoss()
    {
        QSignalSpy lost(m_model.get(), &TrayModel::protectionLost);
        await(m_fx.vpn->toggleVpn());
        QVERIFY(m_model->locationText().startsWith(QStringLiteral("Location 1")));
        QVERIFY(await(m_fx.vpn->changeCountry(1), 10000));
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connected);
        QVERIFY(m_model->locationText().startsWith(QStringLiteral("Location 2")));
        QCOMPARE(lost.size(), 0);

        m_fx.vpn->setSelectedServerIndex(0);
        QVERIFY(m_model->locationText().startsWith(QStringLiteral("Location 2")));
        await(m_fx.vpn->toggleVpn());
        QVERIFY(m_model->locationText().startsWith(QStringLiteral("Location 1")));
    }

    // A location named like markup reaches a notification as text.
    void locationNamesInNotifications_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("escaped"); // what a freedesktop server gets
        QTest::addRow("plain") << "Germany, Frankfurt" << "Germany, Frankfurt";
        QTest::addRow("markup") << "<b>Zürich</b>" << "&lt;b&gt;Zürich&lt;/b&gt;";
        QTest::addRow("a link") << "<a href=\"http://x.test\">Oslo</a>"
                                << "&lt;a href=&quot;http://x.test&quot;&gt;Oslo&lt;/a&gt;";
        QTest::addRow("ampersand") << "Trinidad & Tobago" << "Trinidad &amp; Tobago";
    }
    void locationNamesInNotifications()
    {
        QFETCH(QString, name);
        QFETCH(QString, escaped);
#ifdef Q_OS_WIN
        Q_UNUSED(escaped);
        QCOMPARE(notificationSafe(name), name); // Windows shows plain text
#else
        QCOMPARE(notificationSafe(name), escaped);
#endif
    }

    void closingTheWindow_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<ConnectionStatus>("status");
        QTest::addColumn<bool>("keepsRunning");
        QTest::addRow("tray, connected") << true << ConnectionStatus::connected << true;
        QTest::addRow("tray, connecting") << true << ConnectionStatus::connecting << true;
        QTest::addRow("tray, disconnected") << true << ConnectionStatus::disconnected << false;
        QTest::addRow("tray, disconnecting") << true << ConnectionStatus::disconnecting << false;
        QTest::addRow("no tray, connected") << false << ConnectionStatus::connected << false;
        QTest::addRow("no tray, disconnected") << false << ConnectionStatus::disconnected << false;
    }
    void closingTheWindow()
    {
        QFETCH(bool, tray);
        QFETCH(ConnectionStatus, status);
        QFETCH(bool, keepsRunning);
        QCOMPARE(closeActionFor(tray, status) == CloseAction::keepInTray, keepsRunning);
    }

    // The window asks before it closes: kept, it only hides.
    void theWindowHidesWhenKept()
    {
        for (const bool keep : {true, false}) {
            MainWindow window;
            window.setKeepRunningOnClose([keep] { return keep; });
            window.show();
            QCOMPARE(window.close(), !keep);
            QVERIFY(window.isHidden());
        }
    }

    // While the rules block with no tunnel up, the tray says so as Home
    // does, in its icon and tool tip, and its button still connects.
    void blockedShowsInTheTray()
    {
        const QString location = m_tray->locationAction()->text();
        m_fx.probe.protection.alwaysRequireVpn = m_fx.probe.protection.blocking = true;
        await(m_fx.vpn->connection().readProtection());
        QCOMPARE(m_model->icon(), TrayModel::Icon::blocked);
        QCOMPARE(m_model->toolTip(), QStringLiteral("Brontavia: Blocked: connect to go online\n") + location);
        QCOMPARE(m_tray->toggleAction()->text(), QStringLiteral("Connect"));
        m_tray->toggleAction()->trigger();
        QTRY_COMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connected);
        QCOMPARE(m_model->icon(), TrayModel::Icon::connected);
        m_fx.probe.protection = {};
        await(m_fx.vpn->connection().readProtection());
        m_tray->toggleAction()->trigger();
        QTRY_COMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
        QCOMPARE(m_model->icon(), TrayModel::Icon::disconnected);
    }

    void iconsDiffer()
    {
        const QImage off = trayPixmap(TrayModel::Icon::disconnected, 32).toImage();
        const QImage busy = trayPixmap(TrayModel::Icon::connecting, 32).toImage();
        const QImage on = trayPixmap(TrayModel::Icon::connected, 32).toImage();
        const QImage blocked = trayPixmap(TrayModel::Icon::blocked, 32).toImage();
        QVERIFY(off != busy && busy != on && on != off);
        QVERIFY(blocked != off && blocked != busy && blocked != on);
        QCOMPARE(on.pixelColor(16, 52 * 32 / 64).rgb(), theme::green.rgb());
    }

    // Two real processes: the second finds the first, raises it and exits.
    // The menu's two start options write their settings however they are
    // operated (toggle() is what the accessible action does) and show what
    // holds.
    void startOptions()
    {
        QTemporaryDir config; // the user's config folder, for the autostart entry
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QAction *atLogin = actionNamed(tr("Start at login"));
        QAction *onStart = actionNamed(tr("Connect on start"));
        QVERIFY(atLogin && onStart);
        QVERIFY(atLogin->isCheckable() && !atLogin->isChecked());
        QVERIFY(onStart->isCheckable() && !onStart->isChecked());

        onStart->toggle();
        QTRY_VERIFY(m_fx.store->read(QString(keys::autoConnect)) == Json(true));
        QVERIFY(m_fx.vpn->autoConnectEnabled());

        atLogin->toggle();
        QVERIFY(loginstart::isEnabled());
        QVERIFY(atLogin->isChecked());
#ifndef Q_OS_WIN
        const QString entry = readTextFile(config.filePath("autostart/brontavia.desktop"));
        QVERIFY2(entry.contains("\nExec=\"" + QCoreApplication::applicationFilePath() + "\" --in-tray\n"),
                 qPrintable(entry));
        // The icon the package installs (packaging/linux's desktop entry).
        QVERIFY2(entry.contains("\nIcon=org.brontavia.Brontavia\n"), qPrintable(entry));
#endif
        atLogin->toggle();
        QVERIFY(!loginstart::isEnabled());
        onStart->toggle();
        QTRY_VERIFY(m_fx.store->read(QString(keys::autoConnect)) == Json(false));
        QVERIFY(!onStart->isChecked());
    }

#ifndef Q_OS_WIN
    // The autostart entry's Exec line: the program's path quoted and
    // escaped as the desktop entry format wants, whatever it holds.
    void autostartEntryQuotesTheProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec"); // the Exec line, or "refused"
        QTest::addRow("plain") << "/usr/bin/brontavia" << "Exec=\"/usr/bin/brontavia\" --in-tray";
        QTest::addRow("space") << "/opt/my apps/brontavia" << "Exec=\"/opt/my apps/brontavia\" --in-tray";
        // In the file each of $ ` " \ takes a backslash inside the quotes,
        // and every backslash is doubled again as a string value.
        QTest::addRow("reserved characters") << "/tmp/a$b`c\"d\\e"
                                             << "Exec=\"/tmp/a\\\\$b\\\\`c\\\\\"d\\\\\\\\e\" --in-tray";
        QTest::addRow("field code") << "/tmp/100%/brontavia" << "Exec=\"/tmp/100%%/brontavia\" --in-tray";
        QTest::addRow("line break") << "/tmp/a\nExec=/bin/evil" << "refused";
    }
    void autostartEntryQuotesTheProgram()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        const Result<> made = loginstart::setEnabled(true, program);
        QCOMPARE(made.ok(), exec != "refused");
        if (!made) {
            QVERIFY(!loginstart::isEnabled());
            return;
        }
        const QStringList lines = readTextFile(config.filePath("autostart/brontavia.desktop")).split('\n');
        QVERIFY2(lines.contains(exec), qPrintable(lines.join('\n')));
    }
#endif

    void aSecondStartRaisesTheFirst()
    {
        const QString name = QStringLiteral("brontavia-test-%1").arg(QCoreApplication::applicationPid());
        QProcess first;
        first.start(QStringLiteral(SINGLE_INSTANCE_PROBE), {name});
        QVERIFY(first.waitForReadyRead(10000));
        QCOMPARE(first.readLine().trimmed(), QByteArray("first"));

        QProcess second;
        second.start(QStringLiteral(SINGLE_INSTANCE_PROBE), {name});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 3);
        QCOMPARE(second.readAll().trimmed(), QByteArray("second"));

        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(first.readAll().trimmed(), QByteArray("raised"));
    }

#ifndef Q_OS_WIN
    // Another user's process answering at the name never ends this user's
    // start: the start goes on and says why it has no guard.
    void anotherUsersListenerIsNotObeyed()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run a process as another user");
        QTemporaryDir dir;
        QCOMPARE(::chown(QFile::encodeName(dir.path()).constData(), 65534, 65534), 0);
        const QString name = dir.filePath("instance");
        QProcess foreign;
        foreign.start(QStringLiteral("setpriv"), {"--reuid=65534", "--regid=65534", "--clear-groups",
                                                  QStringLiteral(SINGLE_INSTANCE_PROBE), name});
        QVERIFY(foreign.waitForReadyRead(10000));
        QCOMPARE(foreign.readLine().trimmed(), QByteArray("first"));

        SingleInstance mine(name);
        QVERIFY(mine.claim());
        QCOMPARE(mine.problem(), "a process of another user answers at " + name);
        foreign.kill();
        foreign.waitForFinished(5000);
    }

    // The default name lies in the user's runtime folder only when nobody
    // else may enter it.
    void instanceNameForThisUser()
    {
        QTemporaryDir runtime;
        QTemporaryDir fallback;
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", saved); });
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QCOMPARE(instanceaddress::forThisUser(fallback.path()), runtime.path() + "/brontavia-instance");
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::permissions(runtime.path()) | QFileDevice::ExeOther));
        QCOMPARE(instanceaddress::forThisUser(fallback.path()), fallback.path() + "/instance");
        qputenv("XDG_RUNTIME_DIR", "");
        QCOMPARE(instanceaddress::forThisUser(fallback.path()), fallback.path() + "/instance");
    }
#endif

private:
    QAction *actionNamed(const QString &text) const
    {
        for (QAction *action : m_tray->menu()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    ConnectionFixture m_fx{kAgent};
    QWidget m_window;
    std::unique_ptr<TrayModel> m_model;
    std::unique_ptr<SystemTray> m_tray;
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestTray test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tray.moc"
