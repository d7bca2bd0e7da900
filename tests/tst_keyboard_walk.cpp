// Every screen and dialog walked by Tab alone, as a keyboard user meets
// them: the stops come top to bottom and left to right (the bottom bar
// last), every control is reached once before the walk comes round, and
// each stop is framed (read from the window's pixels) until the next click.
#include "controller/apps_outside_vpn.h"
#include "support/screen_fixture.h"
#include "ui/focus_frame.h"
#include "ui/screens/serverreport.h"
#include "ui/screens/settings_dialogs.h"
#include "ui/theme.h"
#include "ui/widgets/modal_overlay.h"
#include "support/suite_main.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextBrowser>

using namespace testing_support;

namespace {

// What a stop is called in the expectations: what a screen reader says,
// else its object name.
QString nameOf(const QWidget *stop)
{
    if (!stop)
        return QStringLiteral("<nothing>");
    if (!stop->accessibleName().isEmpty())
        return stop->accessibleName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(stop); button && !button->text().isEmpty())
        return button->text();
    return stop->objectName().isEmpty() ? QString::fromLatin1(stop->metaObject()->className()) : stop->objectName();
}

QRect inWindow(const QWidget &widget, const QRect &rect)
{
    return rect.translated(widget.mapTo(widget.window(), QPoint(0, 0)));
}

// Whether b, focused after a, comes after it in reading order as the
// window shows both now: inside it (a field's own button), below its
// middle, or in its row to the right of its middle.
bool readsAfter(const QRect &a, const QRect &b)
{
    const bool inside = a.contains(b.topLeft());
    const bool below = b.top() >= a.center().y();
    const bool sameRow = b.top() < a.bottom() && a.top() < b.bottom();
    return inside || below || (sameRow && b.left() >= a.center().x());
}

} // namespace

class TestKeyboardWalk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { f.startService(); }
    void init() { f.open(); }
    void cleanup() { f.close(); }

    // The stops in order; "..." stands for any stops between the named
    // ones (a list that other work may lengthen).
    void tabWalksEachScreenInReadingOrderAndFramesEveryStop_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QStringList>("expected");
        const QString agreement = QStringLiteral("I agree to the User Consent Policy");
        QTest::addRow("consent") << "consent" << QStringList{"consentPoints", agreement};
        QTest::addRow("consent ticked") << "consent ticked" << QStringList{"consentPoints", agreement, "Continue"};
        QTest::addRow("login") << "Login"
                               << QStringList{"Email", "Password", "Show password", "Remember me",
                                              "Forgot Password ?", "Login", "Sign Up"};
        QTest::addRow("sign-up") << "Signup"
                                 << QStringList{"username", "Email", "Password", "Show password", "Sign Up", "Sign In"};
        QTest::addRow("forgotten password") << "Forget" << QStringList{"Email", "Submit", "Back to Login ?"};
        const QStringList bar{"Home", "Server", "Settings"};
        QTest::addRow("home with favourites")
            << "home" << QStringList{"Connect", "Fastest Server", "Location 1", "Location 2", "Location 3"} + bar;
        QTest::addRow("home without a catalogue") << "home empty"
                                                  << QStringList{"Connect", "Fastest Server", "Retry"} + bar;
        QTest::addRow("home connected") << "home connected" << QStringList{"Disconnect"} + bar;
        QTest::addRow("server list") << "server"
                                     << QStringList{"Search servers", "All Servers", "Favorites", "Server locations"} + bar;
        QTest::addRow("server search")
            << "server search"
            << QStringList{"Search servers", "Close search", "All Servers", "Favorites", "Server locations"} + bar;
        // On Windows the tile of apps outside the VPN only says why it is
        // unavailable, and takes no focus.
        const QStringList outsideApps = AppsOutsideVpn::availableHere() ? QStringList{"Apps outside the VPN"} : QStringList{};
        QTest::addRow("settings") << "settings"
                                  << QStringList{"Kill Switch", "Always require VPN", "Allow local network"} + outsideApps
                                         + QStringList{"Start at login", "Connect on start", "Protocol", "...",
                                                       "Delete Account", "Logout"}
                                         + bar;
        QTest::addRow("server report") << "Serverreport"
                                       << QStringList{"Back", "Select Server", "Issue Type", "Additional Notes",
                                                      "Submit Report"};
        QTest::addRow("report sheet") << "report sheet" << QStringList{"Close", "Server locations"};
        QTest::addRow("feedback") << "FeedbackScreen" << QStringList{"Back", "Email", "Subject", "Message", "Submit"};
        QTest::addRow("privacy policy") << "PrivacyPolicyScreen" << QStringList{"Back", "Privacy Policy"};
        QTest::addRow("terms of service") << "TermsOfServiceScreen" << QStringList{"Back", "Terms of Service"};
#ifndef Q_OS_WIN
        // Run where the desktop starts no app units: the launcher's button comes first.
        QTest::addRow("apps outside the VPN") << "AppsOutsideVpnScreen" << QStringList{"Back", "Copy command", "Search apps", "..."};
#endif
        QTest::addRow("logout dialog") << "logout dialog" << QStringList{"Cancel", "Logout"};
        QTest::addRow("delete dialog") << "delete dialog"
                                       << QStringList{"Type \"DELETE\" to confirm:", "Cancel"};
        QTest::addRow("language dialog") << "language dialog"
                                         << QStringList{"System", "English", "Deutsch", "Español", "Français"};
    }
    void tabWalksEachScreenInReadingOrderAndFramesEveryStop()
    {
        QFETCH(QString, place);
        QFETCH(QStringList, expected);
        QWidget *scope = open(place);
        QVERIFY(scope);
        QApplication::setActiveWindow(f.window.get());
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));

        // A dialog opens on its first control.
        QList<QWidget *> walked;
        QWidget *previous = nullptr;
        QWidget *start = QApplication::focusWidget();
        const bool startsOnStop = start && scope->isAncestorOf(start) && (start->focusPolicy() & Qt::TabFocus);
        if (startsOnStop) {
            walked.append(start);
            previous = start;
        }
        for (int press = 0; press < 80; ++press) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : f.window.get(), Qt::Key_Tab);
            QWidget *stop = QApplication::focusWidget();
            QVERIFY2(stop, qPrintable(QStringLiteral("no focus after %1 presses").arg(press + 1)));
            if (stop == previous)
                continue; // a document's links, one stop after another
            if (!walked.isEmpty() && stop == walked.first()) {
                if (startsOnStop)
                    checkFramed(*stop);
                break; // round again
            }
            QVERIFY2(!walked.contains(stop), qPrintable(nameOf(stop) + QStringLiteral(" came twice")));
            if (previous) {
                const QRect before = inWindow(*previous, previous->rect());
                const QRect now = inWindow(*stop, stop->rect());
                QVERIFY2(readsAfter(before, now),
                         qPrintable(QStringLiteral("%1 after %2").arg(nameOf(stop), nameOf(previous))));
            }
            checkFramed(*stop);
            if (QTest::currentTestFailed())
                return;
            walked.append(stop);
            previous = stop;
        }
        QStringList names;
        for (const QWidget *stop : walked)
            names << nameOf(stop);
        QVERIFY2(matches(names, expected), qPrintable(names.join(QStringLiteral(" | "))));

        // Every control that takes Tab was reached.
        for (QWidget *control : scope->findChildren<QWidget *>()) {
            if (control->isVisibleTo(scope) && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
                && !control->focusProxy() && control->objectName() != QLatin1String("modalOverlay"))
                QVERIFY2(walked.contains(control), qPrintable(nameOf(control) + QStringLiteral(" never reached")));
        }
    }

    // Shift+Tab walks the same order backwards, round from the first stop
    // to the last (on Home: from the power button to the bottom bar).
    void shiftTabWalksBack()
    {
        f.signIn();
        f.setCatalogue(2);
        f.vpn->catalogue().toggleFavorite(f.vpn->catalogue().serverResponse().servers.at(1));
        f.show(QStringLiteral("Bottomnav"));
        QApplication::setActiveWindow(f.window.get());
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QStringList names;
        for (int press = 0; press < 6; ++press) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : f.window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
            names << nameOf(QApplication::focusWidget());
        }
        QCOMPARE(names, (QStringList{"Settings", "Server", "Home", "Location 2", "Fastest Server", "Connect"}));
    }

    // A click after Tab leaves the control as a click alone would: no frame,
    // and no mark of the style's own.
    void aClickLeavesNoFrame_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addRow("check box") << "check box";
        QTest::addRow("text field") << "text field";
    }
    void aClickLeavesNoFrame()
    {
        QFETCH(QString, control);
        const auto target = [&]() -> QWidget * {
            auto *login = f.show(QStringLiteral("Login"));
            QApplication::setActiveWindow(f.window.get());
            if (control == QLatin1String("check box"))
                return login->findChild<QCheckBox *>();
            return login->findChild<QLineEdit *>();
        };
        QWidget *widget = target();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        const QRect around = inWindow(*widget, widget->rect()).adjusted(-8, -8, 8, 8);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
        QVERIFY(widget->hasFocus());
        const QImage clickedOnly = f.window->grab(around).toImage();

        widget = target();
        for (int press = 0; press < 20 && !widget->hasFocus(); ++press)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.window.get(), Qt::Key_Tab);
        QVERIFY(widget->hasFocus());
        QVERIFY(f.window->grab(around).toImage() != clickedOnly);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
        QTest::mouseMove(widget, QPoint(6, widget->height() / 2));
        QCOMPARE(f.window->grab(around).toImage(), clickedOnly);
    }

private:
    // Opens a place and answers where Tab goes round: the window, or the
    // dialog over it.
    QWidget *open(const QString &place)
    {
        if (place.startsWith(QLatin1String("consent"))) {
            QWidget *screen = f.show(QStringLiteral("UserConsentScreen"));
            if (place.endsWith(QLatin1String("ticked")))
                screen->findChild<QCheckBox *>()->setChecked(true);
            return f.window.get();
        }
        if (QStringList{"Login", "Signup", "Forget"}.contains(place)) {
            f.show(place);
            return f.window.get();
        }
        f.signIn();
        f.setCatalogue(place == QLatin1String("home empty") ? 0 : 4);
        if (place == QLatin1String("home")) {
            for (int at : {0, 1, 2})
                f.vpn->catalogue().toggleFavorite(f.vpn->catalogue().serverResponse().servers.at(at));
        }
        if (place == QLatin1String("home connected")) {
            f.probe.stage = WireguardStage::connected;
            await(f.vpn->connection().listenWireguardStatus());
        }
        if (place.startsWith(QLatin1String("home")) || place.startsWith(QLatin1String("server"))
            || place == QLatin1String("settings") || place.endsWith(QLatin1String("dialog"))) {
            f.show(QStringLiteral("Bottomnav"));
            f.vpn->setTabIndex(place.startsWith(QLatin1String("home")) ? 0 : place.startsWith(QLatin1String("server")) ? 1 : 2);
            if (place == QLatin1String("server search"))
                f.vpn->catalogue().setIsSearching(true);
            QApplication::processEvents();
        }
        QWidget *anchor = f.navigation->currentScreen();
        if (place == QLatin1String("logout dialog"))
            return showLogoutDialog(anchor, *f.auth);
        if (place == QLatin1String("delete dialog"))
            return showDeleteAccountDialog(anchor, *f.auth);
        if (place == QLatin1String("language dialog"))
            return showLanguageDialog(anchor, *f.store);
        if (place == QLatin1String("report sheet")) {
            auto *report = f.show<Serverreport>(QStringLiteral("Serverreport"));
            report->_showServerBottomSheet();
            return report->sheet();
        }
        if (place.endsWith(QLatin1String("Screen")))
            await(f.vpn->documents().getOptions());
        if (!anchor || place.front().isUpper())
            f.show(place);
        settle(200); // documents and pictures arrive
        return f.window.get();
    }

    // The names match the expected ones in order, "..." taking any run.
    static bool matches(const QStringList &names, const QStringList &expected)
    {
        qsizetype at = 0;
        for (qsizetype want = 0; want < expected.size(); ++want) {
            if (expected.at(want) == QLatin1String("...")) {
                if (want + 1 == expected.size())
                    return true;
                while (at < names.size() && !names.at(at).startsWith(expected.at(want + 1)))
                    ++at;
                continue;
            }
            if (at >= names.size() || !names.at(at).startsWith(expected.at(want)))
                return false;
            ++at;
        }
        return at == names.size();
    }

    // Across each side of what the stop frames, at its middle, a pixel
    // turns to the frame's colour while the keyboard is in use, and back
    // with the next click; the frame lies in a band from a few pixels
    // outside the side to a little inside it (where the window's edge
    // leaves no room outside).
    void checkFramed(QWidget &stop)
    {
        const QRect framed = inWindow(stop, FocusFrame::framedRect(stop));
        const int outside = FocusFrame::kReach + 1, inside = 3;
        const QPoint middle = framed.center();
        struct Band {
            QPoint from;
            QPoint step;
        };
        const QList<Band> bands{{{framed.left() - outside, middle.y()}, {1, 0}},
                                {{framed.right() + outside, middle.y()}, {-1, 0}},
                                {{middle.x(), framed.top() - outside}, {0, 1}},
                                {{middle.x(), framed.bottom() + outside}, {0, -1}}};
        const auto white = [](const QImage &picture, QPoint at) {
            at *= picture.devicePixelRatio();
            if (!picture.rect().contains(at))
                return false;
            const QColor pixel = picture.pixelColor(at);
            return pixel.red() > 235 && pixel.green() > 235 && pixel.blue() > 235;
        };
        const QImage withKeyboard = f.window->grab().toImage();
        // A press anywhere: the frame goes, the focus stays.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(f.window.get(), &press);
        QVERIFY(stop.hasFocus());
        const QImage afterClick = f.window->grab().toImage();
        for (const Band &band : bands) {
            bool ringed = false;
            for (int step = 0; step <= outside + inside && !ringed; ++step) {
                const QPoint at = band.from + band.step * step;
                ringed = white(withKeyboard, at) && !white(afterClick, at);
            }
            QVERIFY2(ringed, qPrintable(QStringLiteral("%1 is not framed across (%2, %3)")
                                            .arg(nameOf(&stop))
                                            .arg(band.from.x())
                                            .arg(band.from.y())));
        }
    }

    ScreenFixture f;
};

static int runSuite(int argc, char *argv[])
{
    QApplication app(argc, argv);
    theme::apply(app);
    TestKeyboardWalk test;
    return QTest::qExec(&test, argc, argv);
}

BRONTAVIA_SUITE_MAIN(runSuite)
#include "tst_keyboard_walk.moc"
