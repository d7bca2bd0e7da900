#pragma once

#include <QObject>

class MainWindow;

// The root application object: hosts the screens in the window. Its first
// screen is the splash screen.
class MyApp : public QObject
{
    Q_OBJECT
public:
    explicit MyApp(MainWindow &window, QObject *parent = nullptr);
    void start();

private:
    MainWindow &m_window;
};
