// brontavia-screenshots [--check] [--language de|es|fr|pseudo] OUTPUT_FOLDER
// brontavia-screenshots --help
//
// Walks the client through its screens against the demo service on
// loopback, and saves a PNG of the window at each step. The tunnel is a
// stand-in whose stage this tool sets, so no privileges are needed and
// nothing leaves the machine.
//
// It draws on the offscreen platform unless told otherwise (-platform
// windows under Wine), at whatever scale QT_SCALE_FACTOR sets. With
// --check it also writes NAME.layout, each widget's place on the screen,
// and reports what breaks a screen outright (a fallback face, a clipped
// text, another widget style); it then fails when anything does. With
// --language it draws every screen in a shipped translation, or in the
// made-up "pseudo" language whose texts are 40 % longer.
#include "app/main_window.h"
#include "controller/apps_outside_vpn.h"
#include "controller/auth_controller.h"
#include "controller/vpn_controller.h"
#include "core/build_settings.h"
#include "core/controller_registry.h"
#include "core/credential_vault.h"
#include "core/devlog.h"
#include "core/notifications.h"
#include "core/process_end.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "dev_service.h"
#include "models/connect_time.h"
#include "ui/widgets/connection_timer.h"
#include "ui/navigation/window_navigator.h"
#include "ui/screens/screen_factory.h"
#include "ui/screens/server.h"
#include "ui/screens/setting.h"
#include "ui/screens/serverreport.h"
#include "ui/screens/settings_dialogs.h"
#include "ui/screens/user_consent_screen.h"
#include "ui/tray/desktop_notifications.h"
#include "ui/tray/notification_toast.h"
#include "ui/tray/system_tray.h"
#include "ui/tray/tray_icons.h"
#include "ui/tray/tray_model.h"
#include "core/user_messages.h"
#include "ui/language.h"
#include "ui/theme.h"
#include "ui/widgets/image_loader.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include "support/look_check.h"
#include "support/memory_vault.h"
#include "support/pseudo_translator.h"

using namespace std::chrono_literals;

namespace {

// A tunnel whose stage is whatever the tool says.
class StandInTunnel : public WireguardTunnelService
{
public:
    WireguardStage stageNow = WireguardStage::disconnected;
    bool killSwitchHolds = true;

    QCoro::Task<Result<>> initialize(QString) override { co_return success(); }
    QCoro::Task<Result<>> startVpn(QString, WireguardConfig, QString) override { co_return success(); }
    QCoro::Task<Result<>> stopVpn() override { co_return success(); }
    QCoro::Task<std::optional<WireguardStage>> stage() override { co_return stageNow; }
    void useKillSwitch(bool) override {}
    QCoro::Task<Result<>> applyKillSwitch(bool) override { co_return success(); }
    bool killSwitchAvailable() const override { return killSwitchHolds; }
    QCoro::Task<std::optional<TunnelProtection>> protection() override { co_return protectionNow; }
    TunnelProtection protectionNow;
};

void pump(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}

bool pumpUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return done();
}

QCoro::Task<void> run(QCoro::Task<void> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

void await(QCoro::Task<void> task)
{
    bool done = false;
    auto runner = run(std::move(task), &done);
    pumpUntil([&] { return done; }, 20000);
}

class Shooter
{
public:
    // Whether a notification shows on a shot that is not about one.
    enum class Notification { none, shown };

    Shooter(MainWindow &window, QString folder, bool checking, std::function<bool()> notificationShowing)
        : m_window(window), m_folder(std::move(folder)), m_checking(checking),
          m_notificationShowing(std::move(notificationShowing))
    {
    }

    void shoot(const QString &name, Notification expected = Notification::none)
    {
        m_expected = expected;
        pump(250); // animations and pictures settle
        const QString file = QDir(m_folder).filePath(name + QStringLiteral(".png"));
        if (!m_window.grab().save(file))
            std::fprintf(stderr, "could not write %s\n", qPrintable(file));
        else
            std::printf("%s\n", qPrintable(file));
        ++m_count;
        if (m_checking)
            check(name, m_window);
    }
    // A window of its own (the notification), saved and checked as a shot.
    bool shootOther(const QString &name, QWidget &widget)
    {
        const QString file = QDir(m_folder).filePath(name + QStringLiteral(".png"));
        if (!widget.grab().save(file))
            return false;
        std::printf("%s\n", qPrintable(file));
        if (m_checking)
            check(name, widget);
        return true;
    }
    // The window with a text field's context menu open over the field.
    // Spoken in a shipped language, a menu in English is a fault.
    bool shootMenu(const QString &name, QLineEdit &field, bool translated)
    {
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        menu->adjustSize();
        QPixmap shot = m_window.grab();
        QPainter painter(&shot);
        const QPoint at = field.mapTo(&m_window, QPoint(field.width() / 3, field.height() / 2));
        painter.drawPixmap(at, menu->grab());
        painter.end();
        const QString file = QDir(m_folder).filePath(name + QStringLiteral(".png"));
        const bool written = shot.save(file);
        std::printf("%s\n", qPrintable(file));
        if (m_checking && translated) {
            static const QStringList english = {QStringLiteral("&Undo"), QStringLiteral("&Redo"), QStringLiteral("Cu&t"),
                                                QStringLiteral("&Copy"), QStringLiteral("&Paste"), QStringLiteral("Delete"),
                                                QStringLiteral("Select All")};
            for (const QAction *action : menu->actions()) {
                const QString text = action->text().section(u'\t', 0, 0);
                if (english.contains(text))
                    fault(name, QStringLiteral("the text field's menu says \"%1\" in English").arg(text));
            }
        }
        return written;
    }
    int count() const { return m_count; }
    int faults() const { return m_faults; }

private:
    void check(const QString &name, const QWidget &widget)
    {
        QFile layout(QDir(m_folder).filePath(name + QStringLiteral(".layout")));
        if (layout.open(QIODevice::WriteOnly | QIODevice::Truncate))
            layout.write(lookcheck::layout(widget).toUtf8());
        for (const QString &found : lookcheck::faults(widget))
            fault(name, found);
        // One step's notification drawn over the next: the shot is not the
        // screen it is named after.
        if (&widget == &m_window && m_expected == Notification::none && m_notificationShowing())
            fault(name, QStringLiteral("a notification from an earlier step is still showing"));
    }

    void fault(const QString &name, const QString &what)
    {
        // Also kept in faults.txt: a Windows program's output under Wine
        // does not always reach the script that started it.
        QFile report(QDir(m_folder).filePath(QStringLiteral("faults.txt")));
        if (!report.open(QIODevice::WriteOnly | QIODevice::Append))
            std::fprintf(stderr, "could not write %s\n", qPrintable(report.fileName()));
        const QString line = QStringLiteral("FAULT %1: %2\n").arg(name, what);
        std::printf("%s", qPrintable(line));
        report.write(line.toUtf8());
        ++m_faults;
    }

    MainWindow &m_window;
    QString m_folder;
    bool m_checking;
    std::function<bool()> m_notificationShowing;
    Notification m_expected = Notification::none;
    int m_count = 0;
    int m_faults = 0;
};

int drawEveryScreen(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Made before the application and gone after it, as the shipped
    // translations are: a translator removed while the program ends sends
    // every window a language change (which Wine does not survive).
    PseudoTranslator pseudo;
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const char *usage = "usage: brontavia-screenshots [--check] [--language de|es|fr|pseudo] OUTPUT_FOLDER\n";
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::printf("%s", usage);
        std::printf("Draws every screen against the demo service on loopback into OUTPUT_FOLDER (a PNG each).\n"
                    "  --check     also write each screen's layout and fail on what breaks a screen\n"
                    "  --language  draw in a shipped translation or in the made-up, 40 %% longer \"pseudo\"\n");
        return 0;
    }
    const bool checking = arguments.removeAll(QStringLiteral("--check")) > 0;
    QString spoken;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--language")); at >= 0 && at + 1 < arguments.size()) {
        spoken = arguments.at(at + 1);
        arguments.remove(at, 2);
    }
    const bool knownLanguage = spoken.isEmpty() || spoken == QLatin1String("pseudo")
        || language::shippedTranslations().contains(spoken);
    // A folder is never named like an option: "--langauge" is a typo, not a folder.
    if (arguments.size() != 1 || !knownLanguage || arguments.first().startsWith(u'-')) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    if (spoken == QLatin1String("pseudo"))
        language::useTranslatorForTesting(&pseudo);
    else if (!spoken.isEmpty())
        language::apply(spoken);
    const QString folder = arguments.first();
    QDir().mkpath(folder);
    QFile::remove(QDir(folder).filePath(QStringLiteral("faults.txt")));
    theme::apply(app);
    devlog::setEchoToStderr(false);

    QTemporaryDir home;
    ImageLoader::setCacheDirectory(home.filePath(QStringLiteral("images")));
    DevService service;
    service.setLocationCount(24);
    if (!service.listen()) {
        std::fprintf(stderr, "the demo service could not listen on loopback\n");
        return 1;
    }
    settings::overrideServiceBaseUrlForTesting(service.baseUrl());
    settings::overridePublicIpUrlForTesting(service.ipUrl());

    Store store(home.filePath(QStringLiteral("store.json")), std::make_shared<MemoryVault>());
    await(store.open());
    auto tunnel = std::make_unique<StandInTunnel>();
    StandInTunnel *stage = tunnel.get();
    VpnEngines engines;
    engines.wireguard = std::move(tunnel);
    engines.openVpn = std::make_unique<IdleOpenVpnService>();
    engines.hostChannel = std::make_unique<MissingVpnHostChannel>();
    engines.echo = [](QString) -> QCoro::Task<std::optional<std::chrono::microseconds>> { co_return 23ms; };
    auto &registry = ControllerRegistry::instance();
    Vpncontroller *vpn = registry.put(std::make_unique<Vpncontroller>(store, std::move(engines)));
    AuthController *auth = registry.put(std::make_unique<AuthController>(store, *vpn));

    MainWindow window;
    WindowNavigator navigation(&window, window.pages(), &createScreen);
    window.show();
    Shooter shots(window, folder, checking, [&] { return navigation.currentSnackBar() != nullptr; });
    const auto current = [&] {
        QWidget *screen = navigation.currentScreen();
        return screen ? screen->objectName() : QString();
    };

    navigation.replaceAll(QStringLiteral("Splash"));
    // Shot well before the splash can leave (the start-up's work, then
    // 800 ms), however fast that work is.
    pump(300);
    shots.shoot(QStringLiteral("01-splash"));
    pumpUntil([&] { return current() == QLatin1String("UserConsentScreen"); }, 10000);
    auto *consent = qobject_cast<UserConsentScreen *>(navigation.currentScreen());
    // As a user first sees it: the box unticked, "Continue" greyed.
    shots.shoot(QStringLiteral("02-consent"));
    consent->agreementBox()->click();
    consent->continueButton()->click();
    pumpUntil([&] { return current() == QLatin1String("Login"); }, 5000);
    auth->setEmailText(QString::fromLatin1(DevService::demoEmail()));
    auth->setPasswordText(QString::fromLatin1(DevService::demoPassword()));
    shots.shoot(QStringLiteral("03-login"));
    // The e-mail field's own menu, as a right click opens it: Qt's texts,
    // in the language spoken.
    QLineEdit *emailField = navigation.currentScreen()->findChild<QLineEdit *>();
    const bool menuWritten = emailField && shots.shootMenu(QStringLiteral("03-login-text-menu"), *emailField,
                                                           !spoken.isEmpty() && spoken != QLatin1String("pseudo"));
    navigation.push(QStringLiteral("Signup"));
    auth->setUsernameText(QStringLiteral("new-user"));
    shots.shoot(QStringLiteral("04-signup"));
    navigation.pop();
    navigation.push(QStringLiteral("Forget"));
    shots.shoot(QStringLiteral("05-forget"));
    navigation.pop();

    await(auth->loginUser());
    pumpUntil([&] { return vpn->catalogue().serverResponse().servers.size() > 0; }, 5000);
    // Four favourites with the catalogue's longest names: more than the
    // row shows at once, so its scroll bar is drawn, and names wider than a
    // short card.
    for (const int at : {3, 19, 12, 14})
        vpn->catalogue().toggleFavorite(vpn->catalogue().serverResponse().servers.at(at));
    pump(1200); // the pictures arrive
    // The login notification has gone (it lasts 3 s), so no shot depends on
    // how fast this machine got here.
    pumpUntil([&] { return !navigation.currentSnackBar(); }, 5000);
    shots.shoot(QStringLiteral("06-home-disconnected"));
    // "Always require VPN" holds with no tunnel up.
    stage->protectionNow = {true, false, true, {}};
    await(vpn->connection().readProtection());
    shots.shoot(QStringLiteral("06-home-blocked"));
    stage->protectionNow = {};
    await(vpn->connection().readProtection());
    // A shot of a connection state waits until the client shows that state;
    // one that never came stops the run (a "connected" shot showing
    // "Connecting" is no picture of it).
    bool statesShown = true;
    const auto showing = [&](ConnectionStatus status, const char *shot) {
        if (!pumpUntil([&] { return vpn->connection().connectionStatus() == status; }, 10000)) {
            std::fprintf(stderr, "%s: the client never showed the state this shot is of\n", shot);
            statesShown = false;
        }
    };
    stage->stageNow = WireguardStage::connecting;
    showing(ConnectionStatus::connecting, "07-home-connecting");
    pump(1200);
    shots.shoot(QStringLiteral("07-home-connecting"));
    await(store.write(QString(keys::connectTime), toStd(connectTimeText(QDateTime::currentDateTime().addSecs(-(3600 + 4 * 60 + 5))))));
    stage->stageNow = WireguardStage::connected;
    showing(ConnectionStatus::connected, "08-home-connected");
    pump(1500);
    // The shot is taken just after the timer turns to 01:04:10, so every run
    // shows the same time.
    const bool timeShown = pumpUntil([&] {
        for (const ConnectionTimer *timer : window.findChildren<ConnectionTimer *>()) {
            if (timer->isVisible() && timer->text() == QLatin1String("01:04:10"))
                return true;
        }
        return false;
    }, 10000);
    if (!timeShown) {
        std::fprintf(stderr, "08-home-connected: the connection timer never read 01:04:10\n");
        statesShown = false;
    }
    shots.shoot(QStringLiteral("08-home-connected"));
    // The tunnel died underneath and is raised again behind the kill switch.
    await(vpn->connection().toggleKillSwitchState());
    vpn->connection().handle(ConnectionEvent::hostLost);
    shots.shoot(QStringLiteral("08-home-reconnecting"));
    vpn->connection().handle(ConnectionEvent::raised);
    await(vpn->connection().toggleKillSwitchState());

    vpn->setTabIndex(1);
    showing(ConnectionStatus::connected, "09-server-list");
    shots.shoot(QStringLiteral("09-server-list"));
    vpn->catalogue().setIsSearching(true);
    vpn->catalogue().setSearchInput(QStringLiteral("an"));
    vpn->catalogue().setSearchText(QStringLiteral("an"));
    shots.shoot(QStringLiteral("10-server-search"));
    vpn->catalogue().closeSearch();

    stage->stageNow = WireguardStage::disconnected;
    showing(ConnectionStatus::disconnected, "11-settings");
    vpn->setTabIndex(2);
    pump(1200);
    shots.shoot(QStringLiteral("11-settings"));
    // A Windows whose firewall engine cannot be used.
    stage->killSwitchHolds = false;
    await(vpn->connection().initWireguard());
    pump(1200);
    shots.shoot(QStringLiteral("11-settings-kill-switch-unavailable"));
    stage->killSwitchHolds = true;
    await(vpn->connection().initWireguard());
    pump(300);
    QWidget *settings = navigation.currentScreen()->findChild<QWidget *>(QStringLiteral("accountLine"));
    ModalOverlay *logout = showLogoutDialog(settings, *auth);
    shots.shoot(QStringLiteral("12-logout-dialog"));
    logout->dismiss();
    ModalOverlay *remove = showDeleteAccountDialog(settings, *auth);
    remove->findChild<QLineEdit *>()->setText(QStringLiteral("DELETE"));
    shots.shoot(QStringLiteral("13-delete-dialog"));
    remove->dismiss();
    ModalOverlay *languages = showLanguageDialog(settings, store);
    shots.shoot(QStringLiteral("13-language-dialog"));
    languages->dismiss();
    navigation.showPlainMessage({QCoreApplication::translate("Setting", "Protocol Fixed"),
                                 Setting::protocolNote(),
                                 MessageKind::information, MessagePlace::bottom});
    shots.shoot(QStringLiteral("14-plain-message"));
    navigation.back();

    navigation.push(QStringLiteral("Serverreport"));
    auto *report = qobject_cast<Serverreport *>(navigation.currentScreen());
    shots.shoot(QStringLiteral("15-server-report"));
    report->_showServerBottomSheet();
    shots.shoot(QStringLiteral("16-report-sheet"));
    report->sheet()->dismiss();
    navigation.pop();

    navigation.push(QStringLiteral("FeedbackScreen"));
    auth->setSubjectText(QStringLiteral("Great speeds"));
    auth->setMessageText(QStringLiteral("Frankfurt was fast all week.\nThank you!"));
    usermessage::show(usermessage::feedbackSent());
    pump(700);
    shots.shoot(QStringLiteral("17-feedback-notification"), Shooter::Notification::shown);
    pumpUntil([&] { return !navigation.currentSnackBar(); }, 5000);
    navigation.pop();
    navigation.push(QStringLiteral("PrivacyPolicyScreen"));
    shots.shoot(QStringLiteral("18-privacy-policy"));
    navigation.pop();
    navigation.push(QStringLiteral("TermsOfServiceScreen"));
    shots.shoot(QStringLiteral("19-terms-of-service"));
    navigation.pop();

    // Apps outside the VPN, from a few applications of the shot's own, one
    // of them chosen; where it is available (Linux).
    if (AppsOutsideVpn::availableHere()) {
        const QString apps = home.filePath(QStringLiteral("apps"));
        QDir().mkpath(apps + QStringLiteral("/applications"));
        for (const auto &[id, name] : {std::pair{"org.example.Game", "Stellar Racing"},
                                       std::pair{"org.example.Bank", "Northwind Bank"},
                                       std::pair{"org.example.Media", "Home Media Server"},
                                       std::pair{"org.example.Call", "Video Calls"}}) {
            QFile entry(apps + QStringLiteral("/applications/%1.desktop").arg(QLatin1String(id)));
            if (entry.open(QIODevice::WriteOnly))
                entry.write(QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=true\n");
        }
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", apps.toUtf8());
        qputenv("XDG_DATA_DIRS", home.filePath(QStringLiteral("none")).toUtf8());
        await(store.write(QString(keys::selectedApps), Json::array({"org.example.Bank.desktop"})));
        navigation.push(QStringLiteral("AppsOutsideVpnScreen"));
        pump(300);
        shots.shoot(QStringLiteral("19-apps-outside-the-vpn"));
        navigation.pop();
        qputenv("XDG_DATA_HOME", dataHome);
        qputenv("XDG_DATA_DIRS", dataDirs);
    }

    // The tray: its three icons and its menu, beside each other.
    TrayModel trayModel(*vpn);
    DesktopNotifications notifications;
    SystemTray tray(trayModel, window, notifications);
    tray.menu()->adjustSize();
    const QPixmap menu = tray.menu()->grab();
    QPixmap trayShot(4 * 80 + menu.width() + 40, qMax(120, menu.height() + 40));
    trayShot.fill(theme::screenBackground);
    QPainter painter(&trayShot);
    int x = 20;
    for (const TrayModel::Icon state : {TrayModel::Icon::disconnected, TrayModel::Icon::connecting,
                                        TrayModel::Icon::reconnecting, TrayModel::Icon::connected}) {
        painter.drawPixmap(x, 20, trayPixmap(state, 64));
        x += 80;
    }
    painter.drawPixmap(x, 20, menu);
    painter.end();
    const QString trayFile = QDir(folder).filePath(QStringLiteral("20-tray.png"));
    bool trayWritten = trayShot.save(trayFile);
    std::printf("%s\n", qPrintable(trayFile));
    // The tray while the rules block with no tunnel up: its icon and its menu.
    stage->protectionNow = {true, false, true, {}};
    await(vpn->connection().readProtection());
    tray.menu()->adjustSize();
    const QPixmap blockedMenu = tray.menu()->grab();
    // The tool tip cannot be grabbed: its text is drawn under the icon.
    QPixmap blockedShot(qMax(420, 80 + blockedMenu.width() + 40), qMax(120, blockedMenu.height() + 40) + 60);
    blockedShot.fill(theme::screenBackground);
    QPainter blockedPainter(&blockedShot);
    blockedPainter.drawPixmap(20, 20, trayPixmap(trayModel.icon(), 64));
    blockedPainter.drawPixmap(100, 20, blockedMenu);
    blockedPainter.setPen(Qt::white);
    blockedPainter.setFont(theme::poppins(9));
    blockedPainter.drawText(QRect(20, blockedShot.height() - 56, blockedShot.width() - 40, 48),
                            Qt::AlignLeft | Qt::TextWordWrap, trayModel.toolTip());
    blockedPainter.end();
    const QString blockedFile = QDir(folder).filePath(QStringLiteral("20-tray-blocked.png"));
    trayWritten = blockedShot.save(blockedFile) && trayModel.icon() == TrayModel::Icon::blocked && trayWritten;
    std::printf("%s\n", qPrintable(blockedFile));

    // The notification drawn by the client where the desktop shows none.
    NotificationToast toast;
    toast.present(QCoreApplication::translate("SystemTray", "Connection restored"),
                  QCoreApplication::translate("SystemTray", "Connected to %1 again.").arg(QStringLiteral("Germany, Frankfurt")),
                  false);
    pump(100);
    const bool toastWritten = shots.shootOther(QStringLiteral("21-notification-window"), toast);

    std::printf("%d screenshots in %s\n", shots.count() + (trayWritten ? 2 : 0) + (toastWritten ? 1 : 0)
                    + (menuWritten ? 1 : 0),
                qPrintable(folder));
    if (checking)
        std::printf("%d faults\n", shots.faults());
    registry.clear();
    // Every shot above was taken: a screen that never came stops the run.
    const int kShots = AppsOutsideVpn::availableHere() ? 24 : 23;
    return shots.count() == kShots && trayWritten && toastWritten && menuWritten && statesShown && shots.faults() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    return processend::finish(drawEveryScreen(argc, argv));
}
