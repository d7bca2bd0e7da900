#pragma once

#include "api/http_client.h"
#include "app/main_window.h"
#include "controller/auth_controller.h"
#include "controller/vpn_controller.h"
#include "core/build_settings.h"
#include "core/controller_registry.h"
#include "core/credential_vault.h"
#include "core/devlog.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "dev_service.h"
#include "support/await.h"
#include "support/catalogue_builder.h"
#include "support/fake_engines.h"
#include "ui/navigation/window_navigator.h"
#include "ui/screens/screen_factory.h"
#include "ui/widgets/image_loader.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include "support/memory_vault.h"

// The real window with its navigation service and both controllers
// registered, over a store in a temporary folder, recording tunnel
// backends and the demo service on loopback.
namespace testing_support {

class ScreenFixture
{
public:
    // Once per test program: the demo service and the scaled time-outs.
    void startService()
    {
        devlog::setEchoToStderr(false);
        service = std::make_unique<DevService>();
        QVERIFY(service->listen());
        settings::overrideServiceBaseUrlForTesting(service->baseUrl());
        settings::overridePublicIpUrlForTesting(service->ipUrl());
        settings::overrideTimeoutScaleForTesting(0.05);
        ImageLoader::setCacheDirectory(m_imageCache.path());
    }

    // Per test: a fresh store, controllers and window.
    void open()
    {
        service->clearFaults();
        service->clearRequests();
        service->resetAccounts();
        dir = std::make_unique<QTemporaryDir>();
        devlog::setFile(dir->filePath("brontavia.log"));
        store = std::make_unique<Store>(dir->filePath("store.json"), std::make_shared<MemoryVault>());
        await(store->open());
        probe = TunnelProbe();
        auto &registry = ControllerRegistry::instance();
        vpn = registry.put(std::make_unique<Vpncontroller>(*store, fakeEngines(probe)));
        auth = registry.put(std::make_unique<AuthController>(*store, *vpn));
        window = std::make_unique<MainWindow>();
        navigation = std::make_unique<WindowNavigator>(window.get(), window->pages(), &createScreen);
        window->show();
    }

    void close()
    {
        // Work a screen started (a login's background fetch, a catalogue
        // retry) ends before the controllers go.
        QDeadlineTimer deadline(15000);
        while (HttpClient::requestsInFlight() > 0 && !deadline.hasExpired())
            settle(20);
        settle(30);
        navigation.reset();
        window.reset();
        settle(10);
        ControllerRegistry::instance().clear();
        vpn = nullptr;
        auth = nullptr;
        store.reset();
        dir.reset();
    }

    void signIn()
    {
        await(store->write(QString(keys::userConsent), true));
        await(store->write(QString(keys::token), "token-of-the-test"));
    }

    // Signs in with the demo account (the main frame then shows).
    void logInToDemo()
    {
        await(store->write(QString(keys::userConsent), true));
        auth->setEmailText(QString::fromLatin1(DevService::demoEmail()));
        auth->setPasswordText(QString::fromLatin1(DevService::demoPassword()));
        await(auth->loginUser());
    }

    // Opens a screen as the only one on the stack.
    template <typename T = QWidget>
    T *show(const QString &name)
    {
        navigation->replaceAll(name);
        QApplication::processEvents();
        return qobject_cast<T *>(navigation->currentScreen());
    }

    QString current() const
    {
        QWidget *screen = navigation->currentScreen();
        return screen ? screen->objectName() : QString();
    }

    QStringList stack() const
    {
        QStringList names;
        for (QWidget *screen : navigation->screens())
            names << screen->objectName();
        return names;
    }

    // The visible label, button or other widget whose text is exactly this.
    template <typename T = QWidget>
    T *visibleWithText(const QString &text) const
    {
        for (T *widget : window->findChildren<T *>()) {
            if (!widget->isVisible())
                continue;
            if (auto *label = qobject_cast<QLabel *>(widget); label && label->text() == text)
                return widget;
            if (auto *button = qobject_cast<QAbstractButton *>(widget); button && button->text() == text)
                return widget;
        }
        return nullptr;
    }

    bool showsText(const QString &text) const { return visibleWithText(text) != nullptr; }

    QString plainMessage() const
    {
        PlainMessageView *message = navigation->currentPlainMessage();
        return message ? message->title() + QStringLiteral(" / ") + message->message() : QString();
    }

    QString snackBar() const
    {
        SnackBarView *snack = navigation->currentSnackBar();
        return snack ? snack->title() + QStringLiteral(" / ") + snack->message() : QString();
    }

    // Locations 1..count, each with one sub-location of one host.
    void setCatalogue(int count)
    {
        MainServerList list;
        for (int i = 1; i <= count; ++i)
            list.append(makeLocation(i, {{QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1)}}));
        vpn->catalogue().setCatalogue(makeCatalogue(list));
    }

    QString imageCacheDir() const { return m_imageCache.path(); }

    std::unique_ptr<DevService> service;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Store> store;
    TunnelProbe probe;
    Vpncontroller *vpn = nullptr;
    AuthController *auth = nullptr;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<WindowNavigator> navigation;

private:
    QTemporaryDir m_imageCache;
};

} // namespace testing_support
