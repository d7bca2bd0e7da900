#pragma once

#include <QCoro/QCoroTask>

#include <memory>

class ClientCommands;
class DesktopNotifications;
class MainWindow;
class MyApp;
class SingleInstance;
class Store;
class SystemTray;
class TrayModel;

// Everything the start-up makes and keeps for the life of the process.
struct AppRuntime {
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<Store> store;
    std::unique_ptr<MyApp> root;
    std::unique_ptr<TrayModel> tray;
    // Protection lost and back, told with a tray or without one.
    std::unique_ptr<DesktopNotifications> notifications;
    std::unique_ptr<SystemTray> systemTray; // only where the desktop has a tray
    // The command line's requests, answered once the controllers exist.
    SingleInstance *instance = nullptr;
    std::unique_ptr<ClientCommands> commands;
    // Started with the session: only the tray shows, where there is one.
    bool startInTray = false;

    AppRuntime();
    ~AppRuntime();
};

// What the process sets before the application object is made: the
// memory rules (core/release_memory), the application's name and the
// platform plug-ins it may load. The program and bench_startup's copy of
// the client both start with it.
void prepareProcess();

// The start-up steps after the user-interface runtime exists: the window
// (shown and focused when ready), the store, both controllers, the root,
// the tray.
QCoro::Task<void> startClient(AppRuntime &runtime);
