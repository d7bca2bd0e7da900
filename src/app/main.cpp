#include "app/app_paths.h"
#include "app/command_line/command_line.h"
#include "app/display_check.h"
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
#include "core/process_end.h"
#include "core/store.h"
#include "ui/theme.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>

namespace {
// A window program started from a console: its answers go to that console.
void speakToTheConsole()
{
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
}
} // namespace
#endif

namespace {

int runClient(int argc, char *argv[])
{
    // Answered before anything needs a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Brontavia %s\n", qPrintable(settings::version()));
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], outsidelaunch::kArgument) == 0)
        return outsidelaunch::run(argc, argv);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // A command from a terminal needs no display of its own: it asks the
    // running client.
    if (commandline::isCommand(arguments)) {
#ifdef Q_OS_WIN
        speakToTheConsole();
#endif
        QCoreApplication::setApplicationName(QStringLiteral("Brontavia"));
        QCoreApplication app(argc, argv);
        return commandline::run(arguments, QCoreApplication::applicationFilePath());
    }
    if (!hasADisplay(arguments)) {
        std::fprintf(stderr, "no display: Brontavia needs a graphical session (DISPLAY or WAYLAND_DISPLAY)\n");
        return 1;
    }
    startuptrace::mark("main");
    prepareProcess();

    QApplication app(argc, argv);
    startuptrace::mark("application made");
    // A second start brings the running window forward and ends.
    SingleInstance instance;
    const bool inTray = app.arguments().contains(loginstart::kInTrayArgument);
    // Started in the tray (with the session, or by the command line), a
    // client already running is left where it is.
    if (!instance.claim(!inTray)) {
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
    runtime.startInTray = inTray;
    runtime.instance = &instance;
    QObject::connect(&instance, &SingleInstance::raiseRequested, &app, [&runtime] {
        if (runtime.window)
            runtime.window->showAndFocus();
    });
    QTimer::singleShot(0, &app, [&runtime] { startClient(runtime); });
    const int code = app.exec();
    ControllerRegistry::instance().clear();
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    return processend::finish(runClient(argc, argv));
}
