#include "app/my_app.h"

#include "app/main_window.h"
#include "app/startup_sequence.h"
#include "controller/vpn_controller.h"
#include "core/controller_registry.h"
#include "ui/connection_panel.h"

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

    Vpncontroller *vpn = ControllerRegistry::instance().find<Vpncontroller>();
    if (!vpn)
        return;
    runStartupSequence(*vpn).then([this, vpn] {
        auto *panel = new ConnectionPanel(*vpn);
        m_window.pages()->addWidget(panel);
        m_window.pages()->setCurrentWidget(panel);
    });
}
