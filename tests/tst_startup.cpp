// Start-up: the window's options, the controller registry, guarded plug-ins,
// and the whole start-up against a fresh profile.
#include "app/first_frame.h"
#include "app/main_window.h"
#include "app/platform_plugins.h"
#include "app/startup.h"
#include "app/my_app.h"
#include "controller/auth_controller.h"
#include "controller/vpn_controller.h"
#include "core/controller_registry.h"
#include "core/devlog.h"
#include "core/store.h"
#include "support/await.h"
#include "support/memory_vault.h"
#include "support/suite_main.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>
#include <stdexcept>

using testing_support::await;

namespace {
// Calls back for every event of one type that the objects it watches get.
class EventWatch : public QObject
{
public:
    // Filters run before the watched object handles the event, so the callback fires just ahead of
    // the event's own effect. It is called directly, so whatever a lambda captures by reference
    // has to outlive the installed watch.
    EventWatch(QEvent::Type type, std::function<void()> seen) : m_type(type), m_seen(std::move(seen)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            m_seen();
        // Returning false passes the event on to its target; true would swallow the paint being
        // waited for.
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};
} // namespace

// The controller registry is shared by the whole process, so the cases that fill it also clear it
// before they end.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void windowIsFixedCentredTitledAndFocused()
    {
        MainWindow window;
        window.showAndFocus();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(480, 750));
        QCOMPARE(window.minimumSize(), QSize(480, 750));
        QCOMPARE(window.maximumSize(), QSize(480, 750));
        QCOMPARE(window.windowTitle(), QStringLiteral("Brontavia"));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // One pixel of slack covers integer rounding. In an area 1921 wide, a 480 wide window
        // starts at 720 or 721 and its centre is 959 or 960, while the area's centre is 960.
        QVERIFY(qAbs(window.geometry().center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs(window.geometry().center().y() - area.center().y()) <= 1);
        // With minimum and maximum size equal, Qt clamps the request back to 480 by 750.
        window.resize(800, 900);
        QCOMPARE(window.size(), QSize(480, 750));
        // Activation is granted by the window system some time after the request, so the check is
        // retried while events are processed.
        QTRY_VERIFY(window.isActiveWindow());
    }

    void registryKeepsTheFirstInstance()
    {
        QTemporaryDir dir;
        Store store(dir.filePath("store.json"), std::make_shared<MemoryVault>());
        await(store.open());
        auto &registry = ControllerRegistry::instance();
        Vpncontroller *first = registry.put(std::make_unique<Vpncontroller>(store));
        // The second put hands back the instance already held, not the one passed in, so callers
        // must use the returned pointer.
        Vpncontroller *second = registry.put(std::make_unique<Vpncontroller>(store));
        QCOMPARE(second, first);
        QCOMPARE(registry.find<Vpncontroller>(), first);
        AuthController *auth = registry.put(std::make_unique<AuthController>(store, *first));
        QCOMPARE(auth->vpnController(), first);
        // The registry outlives this function but the store does not, so the controllers built on
        // it have to go first. A leftover instance would also win over the one the whole start-up
        // puts in later.
        registry.clear();
    }

    void failingPluginWritesALineAndStartUpGoesOn()
    {
        QStringList lines;
        bool laterRan = false;
        // The throwing entry stands first, so the second one running shows that the exception was
        // caught per plug-in and the loop went on.
        registerPlatformPlugins({{"device_info", [] { throw std::runtime_error("no machine id"); }},
                                 {"path_provider", [&] { laterRan = true; }}},
                                [&](const QString &line) { lines << line; });
        QVERIFY(laterRan);
        // A plug-in that registers normally writes no line.
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].contains("device_info"));
        QVERIFY(lines[0].contains("no machine id"));
        QVERIFY(lines[0].contains("may not function as expected"));
    }

#ifndef Q_OS_WIN
    // Without a display Qt would abort; the client says why and ends.
    void aStartWithoutADisplayEndsWithASentence()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The platform override goes too, since a value such as offscreen would let the client
        // start without any display.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        QProcess client;
        client.setProcessEnvironment(environment);
        client.start(QStringLiteral(CLIENT_PROGRAM), {});
        QVERIFY(client.waitForFinished(20000));
        // Checked before the exit code, which means nothing after a crash; an abort would show up
        // here.
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.exitCode(), 1);
        // The whole error output is compared, so an extra line from Qt would fail this as well.
        QCOMPARE(client.readAllStandardError().trimmed(),
                 QByteArray("no display: Brontavia needs a graphical session (DISPLAY or WAYLAND_DISPLAY)"));
    }
#endif

    // Shown, the wait ends at the first paint; never shown, it ends when its
    // patience does, and the start-up goes on either way.
    void theFirstFrameWaitEnds_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << true;
        QTest::newRow("never drawn") << false;
    }

    void theFirstFrameWaitEnds()
    {
        QFETCH(bool, shown);
        MainWindow window;
        bool painted = false;
        EventWatch watch(QEvent::Paint, [&] { painted = true; });
        // Installed before the window is shown, so the first paint cannot slip past.
        window.installEventFilter(&watch);
        if (shown)
            window.show();
        // The outer limit of 25 seconds is longer than either patience, 20 seconds or 50
        // milliseconds, so the wait under test has to end by itself.
        QVERIFY(await(firstFrame(&window, std::chrono::milliseconds(shown ? 20000 : 50)), 25000));
        QCOMPARE(painted, shown);
    }

    void startUpOnAFreshProfile()
    {
        QTemporaryDir home;
        // Has to be set before the start-up works out its data folder, or the test would touch the
        // real profile.
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        // Declared after the temporary folder and so destroyed before it, while the store's file
        // still has a place to be.
        AppRuntime runtime;
        // The window is on screen before the settings and the keychain are
        // read.
        std::optional<bool> storeMadeAtFirstPaint;
        // Records one answer, at the first paint after the window pointer is set; later paints
        // leave it alone. The filter sits on the application because the window does not exist
        // yet.
        EventWatch watch(QEvent::Paint, [&] {
            if (!storeMadeAtFirstPaint && runtime.window)
                storeMadeAtFirstPaint = runtime.store != nullptr;
        });
        qApp->installEventFilter(&watch);
        // The real keychain is not needed here: no credential exists yet,
        // and an unavailable one only costs a log line.
        QVERIFY(await(startClient(runtime), 30000));
        qApp->removeEventFilter(&watch);
        // An empty optional, meaning no paint was seen, fails here just as true does.
        QCOMPARE(storeMadeAtFirstPaint, std::optional<bool>(false));
        QVERIFY(runtime.store->isOpen());
#ifdef Q_OS_WIN
        // The roaming application-data folder of the user's profile.
        QVERIFY2(runtime.store->filePath().contains(QStringLiteral("/AppData/Roaming/Brontavia/")),
                 qPrintable(runtime.store->filePath()));
#else
        QVERIFY(runtime.store->filePath().startsWith(home.path()));
#endif
        QVERIFY(ControllerRegistry::instance().find<Vpncontroller>());
        QCOMPARE(ControllerRegistry::instance().find<AuthController>()->vpnController(),
                 ControllerRegistry::instance().find<Vpncontroller>());
        QTRY_VERIFY(runtime.window->isVisible());
        // The splash comes first; on a fresh profile the consent screen
        // replaces it.
        QCOMPARE(runtime.window->pages()->currentWidget()->objectName(), QStringLiteral("Splash"));
        QTRY_COMPARE_WITH_TIMEOUT(runtime.window->pages()->currentWidget()->objectName(),
                                  QStringLiteral("UserConsentScreen"), 40000);
        // The root goes while the controllers are still registered, and the controllers go while
        // the runtime still holds the store they use.
        runtime.root.reset();
        ControllerRegistry::instance().clear();
    }
};

static int runSuite(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Brontavia"));
    devlog::setEchoToStderr(false);
    QApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

BRONTAVIA_SUITE_MAIN(runSuite)
#include "tst_startup.moc"
