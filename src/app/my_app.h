#pragma once

#include <QObject>

#include <memory>

class MainWindow;
class WindowNavigator;

// The root application object: hosts the navigation service in the window
// and opens the first screen, the splash screen.
class MyApp : public QObject
{
    Q_OBJECT
public:
    explicit MyApp(MainWindow &window, QObject *parent = nullptr);
    ~MyApp() override;
    void start();

    WindowNavigator &navigation() { return *m_navigator; }

private:
    MainWindow &m_window;
    std::unique_ptr<WindowNavigator> m_navigator;
};
