#include "app/startup.h"

#include "app/app_paths.h"
#include "app/command_line/client_commands.h"
#include "app/first_frame.h"
#include "app/main_window.h"
#include "app/my_app.h"
#include "app/platform_plugins.h"
#include "app/single_instance.h"
#include "controller/auth_controller.h"
#include "controller/vpn_controller.h"
#include "core/build_settings.h"
#include "core/controller_registry.h"
#include "core/devlog.h"
#include "core/keychain_vault.h"
#include "core/notifications.h"
#include "core/release_memory.h"
#include "core/startup_trace.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "ui/language.h"
#include "ui/theme.h"
#include "ui/tray/desktop_notifications.h"
#include "ui/tray/system_tray.h"
#include "ui/tray/tray_model.h"

#include <QApplication>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>

namespace {

// What the user signed in with never reaches the log, also after a restart.
void rememberStoredSecrets(const Store &store)
{
    for (const QLatin1StringView key : {keys::password, keys::token}) {
        const Json secret = store.read(QString(key));
        if (secret.is_string())
            devlog::addSecret(fromStd(secret.get<std::string>()));
    }
}

// What a request gets once the client is going away.
QCoro::Task<Json> noAnswer()
{
    co_return Json::object();
}

} // namespace

void prepareProcess()
{
    interpretRegularExpressions();
    poolImageWorkOnOneThread();
    QCoreApplication::setApplicationName(QStringLiteral("Brontavia"));
    registerPlatformPlugins(defaultPlatformPlugins());
}

AppRuntime::AppRuntime() = default;
AppRuntime::~AppRuntime() = default;

namespace {

// The tray, where the desktop has one: closing the window while a tunnel is
// up keeps the client there; Quit disconnects first. The news of a lost
// and restored connection reaches the desktop's notifications either way.
void startTray(AppRuntime &runtime, Vpncontroller &vpn)
{
    runtime.tray = std::make_unique<TrayModel>(vpn);
    QObject::connect(runtime.tray.get(), &TrayModel::quitReady, qApp, &QCoreApplication::quit);
    runtime.notifications = std::make_unique<DesktopNotifications>();
    SystemTray::tellConnectionNews(*runtime.tray, *runtime.notifications);
    if (!SystemTray::available())
        return;
    runtime.systemTray = std::make_unique<SystemTray>(*runtime.tray, *runtime.window, *runtime.notifications);
    SystemTray *tray = runtime.systemTray.get();
    runtime.window->setKeepRunningOnClose([tray, &vpn] {
        if (closeActionFor(SystemTray::available(), vpn.connectionStatus()) != CloseAction::keepInTray)
            return false;
        tray->tellStillRunning();
        return true;
    });
}

} // namespace

QCoro::Task<void> startClient(AppRuntime &runtime)
{
    startuptrace::mark("start-up begins");
    runtime.window = std::make_unique<MainWindow>();
    startuptrace::watchFirstPaint(runtime.window.get());
    startuptrace::mark("window made");
    // Started with the session, only the tray shows; without a tray the
    // window is the only way in. The window is on screen, in its colours,
    // before the settings, the keychain and the typefaces are read: then
    // the first screen is built into it.
    const bool inTray = runtime.startInTray && SystemTray::available();
    if (!inTray) {
        runtime.window->showAndFocus();
        co_await firstFrame(runtime.window.get(), std::chrono::milliseconds(500));
    }

    devlog::setFile(AppPaths::logFile());
    if (inTray)
        devlog::write(lcApp(), QStringLiteral("Started in the tray"));
    devlog::addSecret(settings::vpsAgentToken());
    runtime.store = std::make_unique<Store>(AppPaths::storeFile(), std::make_shared<KeychainVault>());
    // The typefaces load while the keychain answers.
    QCoro::Task<void> opening = runtime.store->open();
    theme::applyText(*qApp);
    co_await std::move(opening);
    rememberStoredSecrets(*runtime.store);
    startuptrace::mark("store open");
    // Before the first screen with words on it is made.
    language::applyStored(*runtime.store);

    auto &registry = ControllerRegistry::instance();
    Vpncontroller *vpn = registry.put(std::make_unique<Vpncontroller>(*runtime.store));
    registry.put(std::make_unique<AuthController>(*runtime.store, *vpn));
    startuptrace::mark("controllers made");
    startTray(runtime, *vpn);
    startuptrace::mark("tray made");
    runtime.commands = std::make_unique<ClientCommands>(*vpn);
    if (runtime.instance) {
        QPointer<ClientCommands> commands = runtime.commands.get();
        runtime.instance->setCommandHandler([commands](Json request) {
            return commands ? commands->answer(std::move(request)) : noAnswer();
        });
    }

    runtime.root = std::make_unique<MyApp>(*runtime.window);
    runtime.root->start();
    startuptrace::mark("first screen built");
    if (QWidget *splash = runtime.window->pages()->currentWidget()) {
        startuptrace::watchFirstPaint(splash, "first screen painted");
        // The start-up is over when the splash has handed over and gone.
        // The command line's requests waited for the catalogue until then.
        QPointer<ClientCommands> commands = runtime.commands.get();
        QObject::connect(splash, &QObject::destroyed, qApp, [commands] {
            if (commands)
                commands->setReady();
            QTimer::singleShot(0, qApp, &releaseFreedMemory);
        });
    }
    // Settings that could not be read are never saved over; the user is
    // told why nothing is kept.
    if (const QString why = runtime.store->fileLeftAlone(); !why.isEmpty())
        showErrorSnackBar(QObject::tr("Settings are not saved"),
                          QObject::tr("Brontavia runs without saving its settings: %1.").arg(why));
}
