// The tray: its menu and icon follow the controller (with recording tunnel
// backends), its actions drive it, Quit disconnects first, protection lost
// and back is told through the desktop's notifications (a stand-in service
// on the session bus) or, without any, in a window of ours that can be
// read, closing the window keeps the client only while a tunnel is up and a
// tray is there, and a second start raises the first (two real processes).
#include "app/main_window.h"
#include "app/single_instance.h"
#include "core/instance_address.h"
#include "core/login_start.h"
#include "support/files.h"
#include "support/catalogue_builder.h"
#include "support/connection_fixture.h"
#include "ui/theme.h"
#include "ui/tray/desktop_notifications.h"
#include "ui/tray/notification_toast.h"
#include "ui/tray/system_tray.h"
#include "ui/tray/tray_icons.h"
#include "ui/tray/tray_model.h"
#include "support/suite_main.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#ifndef Q_OS_WIN
#include "support/stand_in_notifications.h"

#include <unistd.h>
#endif

using namespace testing_support;

namespace {
const QString kAgent = QStringLiteral("127.0.76.1");

// The contrast ratio of two opaque colours, as the accessibility
// guidelines weigh it (4.5:1 is their least for body text).
double luminance(const QColor &color)
{
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// A label's text colour as drawn over what lies behind it.
QColor textOver(const QLabel *label, const QColor &behind)
{
    const QColor text = label->palette().color(QPalette::WindowText);
    const double a = text.alphaF();
    return QColor::fromRgbF(text.redF() * a + behind.redF() * (1 - a), text.greenF() * a + behind.greenF() * (1 - a),
                            text.blueF() * a + behind.blueF() * (1 - a));
}
} // namespace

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
        m_notifications = std::make_unique<DesktopNotifications>();
        SystemTray::tellConnectionNews(*m_model, *m_notifications);
        m_tray = std::make_unique<SystemTray>(*m_model, m_window, *m_notifications);
    }
    void cleanup()
    {
        m_tray.reset();
        m_notifications.reset();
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

    // A tunnel that drops underneath is told ("Reconnecting…" while the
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
        QCOMPARE(m_model->statusText(), QStringLiteral("Reconnecting…"));
        QCOMPARE(m_model->icon(), TrayModel::Icon::reconnecting);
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

#ifndef Q_OS_WIN
    // Through the desktop's notification service: the texts as given, the
    // body escaped only for a service that reads markup in it (so a name
    // is never taken for formatting or a link), each one replacing the one
    // before.
    void notificationsGoThroughTheDesktopsService_data()
    {
        QTest::addColumn<bool>("readsMarkup");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("body"); // what the service gets
        QTest::addRow("plain") << true << "Germany, Frankfurt" << "Connected to Germany, Frankfurt again.";
        QTest::addRow("markup") << true << "<b>Zürich</b>" << "Connected to &lt;b&gt;Zürich&lt;/b&gt; again.";
        QTest::addRow("a link") << true << "<a href=\"http://x.test\">Oslo</a>"
                                << "Connected to &lt;a href=&quot;http://x.test&quot;&gt;Oslo&lt;/a&gt; again.";
        QTest::addRow("ampersand") << true << "Trinidad & Tobago" << "Connected to Trinidad &amp; Tobago again.";
        QTest::addRow("a service that reads none")
            << false << "<b>Zürich</b> & more" << "Connected to <b>Zürich</b> & more again.";
    }
    void notificationsGoThroughTheDesktopsService()
    {
        QFETCH(bool, readsMarkup);
        QFETCH(QString, name);
        QFETCH(QString, body);
        StandInNotifications service({.readsMarkup = readsMarkup});
        QVERIFY2(service.owned(), "the stand-in could not take the service's name on the session bus");
        QSignalSpy shown(m_notifications.get(), &DesktopNotifications::shown);
        emit m_model->protectionRestored(name);
        QTRY_COMPARE(service.received().size(), 1);
        const StandInNotifications::Notification &first = service.received().first();
        QCOMPARE(first.app, QStringLiteral("Brontavia"));
        QCOMPARE(first.summary, QStringLiteral("Connection restored"));
        QCOMPARE(first.body, body);
        QCOMPARE(first.replaces, 0u);
        QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("org.brontavia.Brontavia"));
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.first().at(0).value<DesktopNotifications::Way>(), DesktopNotifications::Way::service);

        m_tray->tellStillRunning();
        m_tray->tellStillRunning(); // said once
        QTRY_COMPARE(service.received().size(), 2);
        settle(100);
        QCOMPARE(service.received().size(), 2);
        QCOMPARE(service.received().last().summary, QStringLiteral("Brontavia is still running"));
        QCOMPARE(service.received().last().replaces, 41u); // the stand-in's number for the first
        QVERIFY(!m_notifications->toast());
    }

    // No service on the bus, or one that refuses: the window of ours tells
    // it, in the theme's colours, readable.
    void withoutAServiceAWindowOfOursTellsIt_data()
    {
        QTest::addColumn<bool>("serviceThere");
        QTest::addRow("no service") << false;
        QTest::addRow("a service that refuses") << true;
    }
    void withoutAServiceAWindowOfOursTellsIt()
    {
        QFETCH(bool, serviceThere);
        if (!serviceThere && StandInNotifications::anyoneThere())
            QSKIP("a notification service answers on this session bus");
        std::unique_ptr<StandInNotifications> service;
        if (serviceThere) {
            service = std::make_unique<StandInNotifications>(StandInNotifications::Options{.refuses = true});
            QVERIFY(service->owned());
        }
        QSignalSpy shown(m_notifications.get(), &DesktopNotifications::shown);
        emit m_model->protectionLost(QStringLiteral("<b>Oslo</b>"), true);
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 5000);
        QCOMPARE(shown.first().at(0).value<DesktopNotifications::Way>(), DesktopNotifications::Way::window);
        checkTheWindowTells(m_notifications->toast(), QStringLiteral("Reconnecting…"),
                            QStringLiteral("The VPN connection to <b>Oslo</b> was lost."));
    }
#endif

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
        QCOMPARE(m_model->toolTip(), QStringLiteral("Brontavia: Blocked\nBlocked: connect to go online\n") + location);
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

    // Where the system has notifications of its own, the tray icon's
    // message on Windows; where it has none, the window of ours tells it.
    void theWindowOfOursWhereTheSystemHasNone()
    {
        QSignalSpy shown(m_notifications.get(), &DesktopNotifications::shown);
        const QString title = QStringLiteral("Brontavia is still running");
        const QString body = QStringLiteral("The VPN stays connected. Use the tray icon to open Brontavia or to quit.");
#ifdef Q_OS_WIN
        if (SystemTray::available()) {
            m_tray->tellStillRunning();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().at(0).value<DesktopNotifications::Way>(), DesktopNotifications::Way::trayIcon);
            // The window of ours, as the system without a tray would get it.
            NotificationToast toast;
            toast.present(title, body, false);
            checkTheWindowTells(&toast, title, body);
            return;
        }
#else
        if (StandInNotifications::anyoneThere())
            QSKIP("a notification service answers on this session bus");
#endif
        m_tray->tellStillRunning();
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.first().at(0).value<DesktopNotifications::Way>(), DesktopNotifications::Way::window);
        checkTheWindowTells(m_notifications->toast(), title, body);
        // A click closes it; otherwise it goes by itself.
        QTest::mouseClick(m_notifications->toast(), Qt::LeftButton);
        QVERIFY(!m_notifications->toast()->isVisible());
    }

    void iconsDiffer()
    {
        const QImage off = trayPixmap(TrayModel::Icon::disconnected, 32).toImage();
        const QImage busy = trayPixmap(TrayModel::Icon::connecting, 32).toImage();
        const QImage again = trayPixmap(TrayModel::Icon::reconnecting, 32).toImage();
        const QImage on = trayPixmap(TrayModel::Icon::connected, 32).toImage();
        const QImage blocked = trayPixmap(TrayModel::Icon::blocked, 32).toImage();
        QVERIFY(off != busy && busy != on && on != off);
        QVERIFY(blocked != off && blocked != busy && blocked != on);
        QVERIFY(again != busy && again != off && again != on);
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
    // The fallback window is up with these texts, as plain text, and each
    // line stands out from the card by at least 4.5:1.
    static void checkTheWindowTells(NotificationToast *toast, const QString &title, const QString &body)
    {
        QVERIFY(toast);
        QVERIFY(toast->isVisible());
        QCOMPARE(toast->titleLabel()->text(), title);
        QCOMPARE(toast->bodyLabel()->text(), body);
        QCOMPARE(toast->bodyLabel()->textFormat(), Qt::PlainText);
        const QImage drawn = toast->grab().toImage();
        const QColor card = drawn.pixelColor(drawn.width() / 2, drawn.height() - 4);
        QCOMPARE(card.rgb(), theme::surface.rgb());
        for (const QLabel *label : {toast->titleLabel(), toast->bodyLabel()}) {
            const double ratio = contrast(textOver(label, card), card);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(label->objectName()).arg(ratio)));
        }
    }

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
    std::unique_ptr<DesktopNotifications> m_notifications;
    std::unique_ptr<SystemTray> m_tray;
};

static int runSuite(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestTray test;
    return QTest::qExec(&test, argc, argv);
}

BRONTAVIA_SUITE_MAIN(runSuite)

#include "tst_tray.moc"
