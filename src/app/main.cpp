#include "app/app_paths.h"
#include "app/outside_launch.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "core/startup_trace.h"
#include "app/main_window.h"
#include "app/my_app.h"
#include "core/build_settings.h"
#include "core/controller_registry.h"
#include "core/devlog.h"
#include "core/login_start.h"
#include "core/store.h"
#include "ui/theme.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

// Qt aborts when it finds no display to open; a start without one ends with
// a sentence instead. A platform chosen by hand (-platform, QT_QPA_PLATFORM)
// is Qt's to judge. Windows always has its desktop.
bool hasADisplay(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return true;
#else
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered before anything needs a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Brontavia %s\n", qPrintable(settings::version()));
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], outsidelaunch::kArgument) == 0)
        return outsidelaunch::run(argc, argv);
    if (!hasADisplay(argc, argv)) {
        std::fprintf(stderr, "no display: Brontavia needs a graphical session (DISPLAY or WAYLAND_DISPLAY)\n");
        return 1;
    }
    startuptrace::mark("main");
    prepareProcess();

    QApplication app(argc, argv);
    startuptrace::mark("application made");
    // A second start brings the running window forward and ends.
    SingleInstance instance;
    if (!instance.claim()) {
        devlog::setFile(AppPaths::logFile());
        devlog::write(lcApp(), QStringLiteral("Brontavia is already running: asked it to come forward; this start ends"));
        return 0;
    }
    if (!instance.problem().isEmpty()) {
        devlog::setFile(AppPaths::logFile());
        devlog::warn(lcApp(), QStringLiteral("Starting without the one-instance guard: ") + instance.problem());
    }
    theme::applyFrame(app);
    AppRuntime runtime;
    runtime.startInTray = app.arguments().contains(loginstart::kInTrayArgument);
    QObject::connect(&instance, &SingleInstance::raiseRequested, &app, [&runtime] {
        if (runtime.window)
            runtime.window->showAndFocus();
    });
    QTimer::singleShot(0, &app, [&runtime] { startClient(runtime); });
    const int code = app.exec();
    ControllerRegistry::instance().clear();
    return code;
}
