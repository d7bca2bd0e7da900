/*
 * Runs a list of named start-up steps in order and turns a thrown std::exception into one console
 * line, so the remaining steps still run.
 */
#include "app/platform_plugins.h"

#include "app/app_paths.h"

#include <QDir>

#include <cstdio>
#include <exception>
#include <stdexcept>

std::vector<PlatformPlugin> defaultPlatformPlugins()
{
    return {
        {QStringLiteral("device_info"), [] {}},
        {QStringLiteral("path_provider"),
         [] {
             // mkpath also succeeds when the folder already exists, so only a folder that cannot
             // be made throws.
             if (!QDir().mkpath(AppPaths::dataDir()))
                 throw std::runtime_error("cannot create " + AppPaths::dataDir().toStdString());
         }},
    };
}

void registerPlatformPlugins(const std::vector<PlatformPlugin> &plugins,
                             const std::function<void(const QString &)> &console)
{
    for (const PlatformPlugin &plugin : plugins) {
        try {
            plugin.registerPlugin();
        } catch (const std::exception &e) {
            // The two-string form of arg() fills both places in one pass, so a "%1" inside an
            // error text stays as it is.
            const QString line = QStringLiteral("Plugin %1 failed to register: %2. The application may not "
                                                "function as expected until this plugin is removed.")
                                     .arg(plugin.name, QString::fromUtf8(e.what()));
            if (console)
                console(line);
            else
                std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        }
    }
}
