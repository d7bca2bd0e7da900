#include "app/platform_plugins.h"
#include "app/startup.h"
#include "app/main_window.h"
#include "app/my_app.h"
#include "core/controller_registry.h"
#include "core/store.h"
#include "ui/theme.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Brontavia"));
    registerPlatformPlugins(defaultPlatformPlugins());

    QApplication app(argc, argv);
    theme::apply(app);
    AppRuntime runtime;
    QTimer::singleShot(0, &app, [&runtime] { startClient(runtime); });
    const int code = app.exec();
    ControllerRegistry::instance().clear();
    return code;
}
