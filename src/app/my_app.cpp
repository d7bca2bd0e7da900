#include "app/my_app.h"

#include "app/main_window.h"

#include <QLabel>
#include <QStackedWidget>

MyApp::MyApp(MainWindow &window, QObject *parent) : QObject(parent), m_window(window) {}

void MyApp::start()
{
    auto *splash = new QLabel(QStringLiteral("Brontavia VPN"));
    splash->setObjectName(QStringLiteral("Splash"));
    splash->setAlignment(Qt::AlignCenter);
    m_window.pages()->addWidget(splash);
    m_window.pages()->setCurrentWidget(splash);
}
