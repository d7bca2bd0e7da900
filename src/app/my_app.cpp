/*
 * Ties a navigator to the window's page stack and the createScreen factory.
 */
#include "app/my_app.h"

#include "app/main_window.h"
#include "ui/navigation/window_navigator.h"
#include "ui/screens/screen_factory.h"

MyApp::MyApp(MainWindow &window, QObject *parent)
    : QObject(parent),
      m_window(window),
      m_navigator(std::make_unique<WindowNavigator>(&window, window.pages(), &createScreen))
{
}

// Defined here because deleting the unique_ptr's target needs the complete WindowNavigator.
MyApp::~MyApp() = default;

void MyApp::start()
{
    m_navigator->replaceAll(QStringLiteral("Splash"));
}
