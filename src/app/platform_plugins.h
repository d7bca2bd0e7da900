#pragma once

#include <QString>

#include <functional>
#include <vector>

// Host-side services registered before anything else runs, each in its own
// guarded step: a plug-in that fails to register writes one console line and
// the next one is registered.
struct PlatformPlugin {
    QString name;
    std::function<void()> registerPlugin; // throws on failure
};

std::vector<PlatformPlugin> defaultPlatformPlugins();
// `console` receives the line of a plug-in that failed (stderr by default).
void registerPlatformPlugins(const std::vector<PlatformPlugin> &plugins,
                             const std::function<void(const QString &)> &console = {});
