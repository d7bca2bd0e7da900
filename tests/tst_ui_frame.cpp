// The window's frame: the navigation service and its two kinds of message,
// the splash screen's routing and progress bar, and the consent screen.
#include "support/files.h"
#include "support/screen_fixture.h"
#include "core/notifications.h"
#include "ui/screens/splash.h"
#include "ui/screens/user_consent_screen.h"
#include "ui/theme.h"
#include "ui/widgets/bullet_list.h"
#include "ui/widgets/percentage_progress_bar.h"
#include "ui/widgets/wordmark.h"
#include "support/memory_vault.h"
#include "support/suite_main.h"

#include <QApplication>
#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

using namespace testing_support;

// Runs the window's frame against a ScreenFixture held in f, whose window, store, service and
// navigation the cases share. Qt Test calls the private slots: the service is started once, and a
// window is opened before and closed after each case or data row. A case first puts the store or
// the service into the state it needs and then shows a screen by name, because the screen acts on
// that state as it appears. Routing, saving and notifications finish later, so their results are
// awaited with the QTRY macros or given time with settle().
class TestUiFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { f.startService(); }
    void init() { f.open(); }
    void cleanup()
    {
        f.close();
        // cleanup() runs after a failed check too, so the scale of 1.0 that
        // progressBarFillsIn2500msAndStaysFull() sets cannot slow down the cases after it.
        settings::overrideTimeoutScaleForTesting(0.05);
    }

    // Absent and empty tokens are separate rows, which is why absence needs a marker of its own:
    // "-" writes no token, "" stores an empty one, and with consent given both have to end at
    // Login.
    void splashRoutesByConsentAndToken_data()
    {
        QTest::addColumn<QString>("consent"); // "", "true", "false"
        QTest::addColumn<QString>("token");   // "-" for absent
        QTest::addColumn<QString>("expected");
        QTest::newRow("first run") << "" << "-" << "UserConsentScreen";
        QTest::newRow("consent refused, token kept") << "false" << "abc" << "UserConsentScreen";
        QTest::newRow("consent, never signed in") << "true" << "-" << "Login";
        QTest::newRow("consent, empty token") << "true" << "" << "Login";
        QTest::newRow("consent and token") << "true" << "abc" << "Bottomnav";
    }
    // Stores just the keys the row names and lets the splash choose. For "consent and token", true
    // and "abc" are written and the stack must end up holding Bottomnav alone.
    void splashRoutesByConsentAndToken()
    {
        QFETCH(QString, consent);
        QFETCH(QString, token);
        QFETCH(QString, expected);
        // An empty consent leaves the key unwritten, which is the state of a first run; "false" is
        // stored as a real boolean false.
        if (!consent.isEmpty())
            await(f.store->write(QString(keys::userConsent), consent == QLatin1String("true")));
        if (token != QLatin1String("-"))
            await(f.store->write(QString(keys::token), toStd(token)));
        // Moved off 0 beforehand, since an index that was 0 already would not show that opening
        // the splash resets it.
        f.vpn->setTabIndex(2);
        f.show("Splash");
        QCOMPARE(f.vpn->tabIndex(), 0); // the main frame will open on Home
        QTRY_COMPARE_WITH_TIMEOUT(f.current(), expected, 10000);
        // The splash was replaced, so nothing leads back to it.
        QCOMPARE(f.stack(), QStringList{expected});
        // With a single screen on the stack, going back has to leave that screen where it is.
        f.navigation->back();
        QCOMPARE(f.current(), expected);
        QVERIFY(f.log().contains("Saved Protocol: "));
    }

    // A server list that cannot be fetched must not hold the user on the splash: the route still
    // leads to Bottomnav, with an empty catalogue.
    void splashRoutesWithoutNetwork()
    {
        f.signIn();
        f.service->setFault("/v1/servers", {DevService::FaultKind::Refuse, 0, 0, {}});
        f.show("Splash");
        QTRY_COMPARE_WITH_TIMEOUT(f.current(), QStringLiteral("Bottomnav"), 10000);
        QVERIFY(f.vpn->catalogue().serverResponse().servers.isEmpty());
    }

    void progressBarFillsIn2500msAndStaysFull()
    {
        // The catalogue answers late (and its time-out is the real one), so
        // the splash outlives its bar.
        settings::overrideTimeoutScaleForTesting(1.0);
        f.service->setFault("/v1/servers", {DevService::FaultKind::Slow, 0, 4000, {}});
        // The QPointer becomes null if the splash is deleted on being replaced, so the checks
        // after the waits can tell that it is still there without touching a dead widget.
        QPointer<Splash> splash = f.show<Splash>("Splash");
        QVERIFY(splash);
        QElapsedTimer clock;
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(splash->progress(), 1.0, 5000);
        // The clock starts once show() has returned, when the bar may already be moving, so the
        // lower bound sits 200 ms under the full 2500.
        QVERIFY2(clock.elapsed() >= 2300, qPrintable(QString::number(clock.elapsed())));
        // A moment more shows that the value rests at 1.0 instead of starting over or running past
        // it.
        settle(200);
        QVERIFY(splash);
        QCOMPARE(splash->progress(), 1.0);
        QCOMPARE(splash->progressBar()->drawnFraction(), 1.0);
    }

    // Values outside 0 to 1 are drawn at the nearer end: 1.3 as 1.0 and -0.2 as 0.0, while 0.4
    // passes unchanged.
    void progressBarClampsWhatItDraws_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("drawn");
        QTest::newRow("over") << 1.3 << 1.0;
        QTest::newRow("under") << -0.2 << 0.0;
        QTest::newRow("inside") << 0.4 << 0.4;
    }
    // Checks the clamp twice, in the fraction the bar reports and in the pixels it paints, so that
    // the two cannot drift apart.
    void progressBarClampsWhatItDraws()
    {
        QFETCH(double, value);
        QFETCH(double, drawn);
        PercentageProgressBar bar;
        bar.setValue(value);
        QCOMPARE(bar.drawnFraction(), drawn);
        // The image takes the bar's own size, and pixelColor() gives an invalid colour outside an
        // image, so the bar has to be wider than 240 pixels for the "over" row to pass.
        QImage image(bar.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        bar.render(&image);
        const bool leftRed = image.pixelColor(10, 8) == theme::accent;
        const bool rightRed = image.pixelColor(240, 8) == theme::accent;
        // The two thresholds turn the fraction into what each sample point should show: 0.4 is
        // above 0.05 but not above 0.97, so the left point is in the accent colour and the right
        // one is not; 1.0 colours both and 0.0 neither.
        QCOMPARE(leftRed, drawn > 0.05);
        QCOMPARE(rightRed, drawn > 0.97);
    }

    void consentButtonFollowsTheBox()
    {
        auto *consent = f.show<UserConsentScreen>("UserConsentScreen");
        QVERIFY(consent);
        // The count is checked before at(6) is used, as a shorter list would make that access fail
        // outright.
        QCOMPARE(UserConsentScreen::consentPoints().size(), 9);
        QVERIFY(f.showsText(UserConsentScreen::consentPoints().at(6)));
        QVERIFY(!consent->continueButton()->isEnabled());
        // A click on the disabled button must do nothing; the pause gives a wrongly started change
        // of screen time to happen before the current one is compared.
        QTest::mouseClick(consent->continueButton(), Qt::LeftButton);
        settle(50);
        QCOMPARE(f.current(), QStringLiteral("UserConsentScreen"));
        consent->agreementBox()->click();
        QVERIFY(consent->continueButton()->isEnabled());
        consent->agreementBox()->click();
        QVERIFY(!consent->continueButton()->isEnabled());
        // A screen reader's toggle action counts as a click does.
        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(consent->agreementBox());
        QVERIFY(box && box->actionInterface());
        // The action changes the box without a mouse event, so the button has to follow the box's
        // checked state and not just clicks on it.
        box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(consent->continueButton()->isEnabled());
        box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!consent->continueButton()->isEnabled());
        // The second toggle left the box unchecked, so one more click is needed before the button
        // can be used.
        consent->agreementBox()->click();
        QTest::mouseClick(consent->continueButton(), Qt::LeftButton);
        QTRY_COMPARE(f.current(), QStringLiteral("Login"));
        QVERIFY(f.store->read(QString(keys::userConsent)) == Json(true));
        // A second store on the same path has to load the file, which shows that the consent
        // reached the disk and is not merely held in the first store's memory.
        Store reread(f.store->filePath(), std::make_shared<MemoryVault>());
        await(reread.open());
        QVERIFY(reread.read(QString(keys::userConsent)) == Json(true));
    }

    // Every line of the consent is drawn in its soft white, after a bullet
    // the list paints in the accent colour beside that very line.
    void consentLinesKeepTheirColours()
    {
        f.show<UserConsentScreen>("UserConsentScreen");
        auto *list = f.window->findChild<BulletList *>();
        QVERIFY(list);
        QCOMPARE(list->lines().size(), UserConsentScreen::consentPoints().size());
        QImage ink(list->size(), QImage::Format_ARGB32);
        // On a transparent ground the alpha of a pixel tells paint from emptiness; DrawChildren
        // alone also keeps the list's window background out of the picture.
        ink.fill(Qt::transparent);
        list->render(&ink, QPoint(), QRegion(), QWidget::DrawChildren);
        for (QLabel *line : list->lines()) {
            QVERIFY(UserConsentScreen::consentPoints().contains(line->text()));
            // A style sheet's colour reaches the palette when the widget is polished; read
            // earlier, the palette could still hold the default colour.
            line->ensurePolished();
            QCOMPARE(line->palette().color(QPalette::WindowText), QColor(255, 255, 255, 210));
            // The most opaque pixel left of the line, level with its first
            // line of text, is the bullet's.
            QColor bullet(Qt::transparent);
            // Pixels on an antialiased edge have a lower alpha, so the highest one carries the
            // unmixed colour. If nothing was painted there, the colour stays transparent and the
            // comparison below fails.
            for (int y = line->y(); y < line->y() + line->fontMetrics().height(); ++y)
                for (int x = 0; x < line->x(); ++x)
                    if (ink.pixelColor(x, y).alpha() > bullet.alpha())
                        bullet = ink.pixelColor(x, y);
            QCOMPARE(bullet, theme::accent);
        }
    }

    // The splash's brand name, in two colours, looks exactly as the same
    // text in a rich-text label would, wherever the layout puts it.
    void wordmarkDrawsWhatARichTextLabelDraws_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("its own size") << QSize();
        QTest::newRow("wider and taller, odd") << QSize(441, 73);
        QTest::newRow("narrower than the text") << QSize(250, 60);
        QTest::newRow("lower than the line") << QSize(440, 40);
    }
    // Gives both widgets the same font, size and ground and compares the images pixel by pixel, so
    // a shift of one pixel or a different rounding fails the row.
    void wordmarkDrawsWhatARichTextLabelDraws()
    {
        QFETCH(QSize, size);
        const QFont font = theme::poppins(30, QFont::ExtraBold);
        Wordmark mark({{QStringLiteral("Brontavia"), theme::accent}, {QStringLiteral(" VPN"), Qt::white}});
        mark.setFont(font);
        QLabel label;
        label.setFont(font);
        label.setTextFormat(Qt::RichText);
        label.setText(QStringLiteral("<span style=\"color:%1\">Brontavia</span><span style=\"color:white\"> VPN</span>")
                          .arg(theme::accent.name()));
        label.setAlignment(Qt::AlignCenter);
        QCOMPARE(mark.sizeHint(), label.sizeHint());
        QCOMPARE(mark.text(), QStringLiteral("Brontavia VPN"));
        // A default QSize is -1 by -1 and counts as empty; that row uses the label's own hint,
        // which the mark has just been shown to share.
        if (size.isEmpty())
            size = label.sizeHint();
        QImage drawn[2];
        QWidget *widgets[2] = {&mark, &label};
        for (int i = 0; i < 2; ++i) {
            widgets[i]->resize(size);
            drawn[i] = QImage(size, QImage::Format_ARGB32);
            drawn[i].fill(theme::screenBackground);
            widgets[i]->render(&drawn[i]);
        }
        QVERIFY(drawn[0] == drawn[1]);
        // Two widgets that painted nothing would be equal as well, so the result must also differ
        // from the bare background.
        QImage nothing(size, QImage::Format_ARGB32);
        nothing.fill(theme::screenBackground);
        QVERIFY(drawn[0] != nothing);
    }

    // The screen has nothing to ask when the consent is already stored. A stack of one shows that
    // Login took its place and does not lie on top of it.
    void consentGivenBeforeGoesStraightToLogin()
    {
        await(f.store->write(QString(keys::userConsent), true));
        f.show("UserConsentScreen");
        QTRY_COMPARE(f.current(), QStringLiteral("Login"));
        QCOMPARE(f.stack().size(), 1);
    }

    // After a failed save the user must be able to try again at once: the screen stays, the box
    // keeps its tick and the button stays enabled.
    void consentThatCannotBeSavedSaysSoAndStays()
    {
        auto *consent = f.show<UserConsentScreen>("UserConsentScreen");
        // A folder stands where the store's file goes: the save cannot
        // replace it (a folder removed underneath would do on Linux, but
        // Windows keeps a folder with an open log file).
        QVERIFY(QDir().mkpath(f.store->filePath() + QStringLiteral("/occupied")));
        consent->agreementBox()->click();
        QTest::mouseClick(consent->continueButton(), Qt::LeftButton);
        // Just the start is compared, so the reason that follows the colon may differ between
        // systems.
        QTRY_VERIFY(f.plainMessage().startsWith(QStringLiteral("Error / Failed to save consent: ")));
        QCOMPARE(f.current(), QStringLiteral("UserConsentScreen"));
        QVERIFY(consent->agreementBox()->isChecked());
        QVERIFY(consent->continueButton()->isEnabled());
        PlainMessageView *message = f.navigation->currentPlainMessage();
        QVERIFY(!message->atBottom());
        // A message that is not at the bottom keeps 10 pixels from the left and top edges, against
        // 16 for the one in plainMessageAtTheBottomWithItsMargin().
        QCOMPARE(message->x(), 10);
        QCOMPARE(message->y(), 10);
    }

    // No screen is shown first, so the notification has no view to appear in and must leave a line
    // in the log instead of a snack bar.
    void notificationWithoutAViewOnlyWritesALine()
    {
        showCustomSnackBar(MessageKind::error, QStringLiteral("Error"), QStringLiteral("too early"));
        settle(50);
        QVERIFY(!f.navigation->currentSnackBar());
        QVERIFY(f.log().contains("no view context: Error - too early"));
    }

    void notificationsQueueInOrder()
    {
        f.show("Login");
        showCustomSnackBar(MessageKind::success, QStringLiteral("Success"), QStringLiteral("first"));
        showCustomSnackBar(MessageKind::error, QStringLiteral("Error"), QStringLiteral("second"));
        QTRY_COMPARE(f.snackBar(), QStringLiteral("Success / first"));
        // The one on view is not counted as queued, so two requests leave a queue of one.
        QCOMPARE(f.navigation->queuedSnackBars(), 1);
        QElapsedTimer clock;
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(f.snackBar(), QStringLiteral("Error / second"), 5000);
        // In, two seconds in view, out: the second waits for all of it.
        QVERIFY2(clock.elapsed() >= 2500, qPrintable(QString::number(clock.elapsed())));
        SnackBarView *snack = f.navigation->currentSnackBar();
        // The height is awaited because the bar slides in; at rest it leaves 20 pixels below
        // itself and to its left.
        QTRY_COMPARE(snack->y(), f.window->height() - snack->height() - 20);
        QCOMPARE(snack->x(), 20);
        QTRY_VERIFY_WITH_TIMEOUT(!f.navigation->currentSnackBar(), 5000);
    }

    void backClosesTheMessageBeforeTheScreen_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::newRow("notification") << false;
        QTest::newRow("plain message") << true;
    }
    // Two screens are stacked so that each step back shows: the first closes the message and
    // leaves Forget in place, the second returns to Login.
    void backClosesTheMessageBeforeTheScreen()
    {
        QFETCH(bool, plain);
        f.show("Login");
        f.navigation->push(QStringLiteral("Forget"));
        if (plain)
            f.navigation->showPlainMessage({QStringLiteral("Error"), QStringLiteral("x"), MessageKind::error});
        else
            showErrorSnackBar(QStringLiteral("Error"), QStringLiteral("x"));
        // Going back before the message is up would pop the screen instead, so the kind under test
        // is awaited first.
        QTRY_VERIFY(plain ? !f.plainMessage().isEmpty() : !f.snackBar().isEmpty());
        f.navigation->back();
        QCOMPARE(f.current(), QStringLiteral("Forget"));
        f.navigation->back();
        QCOMPARE(f.current(), QStringLiteral("Login"));
    }

    void sidewaysSwipeClosesTheNotification()
    {
        f.show("Login");
        showErrorSnackBar(QStringLiteral("Error"), QStringLiteral("swipe me"));
        QTRY_VERIFY(f.navigation->currentSnackBar());
        SnackBarView *snack = f.navigation->currentSnackBar();
        settle(600); // slid in
        const QPoint start(snack->width() / 2, snack->height() / 2);
        QTest::mousePress(snack, Qt::LeftButton, {}, start);
        // Built by hand so that the event states the left button as held throughout the move, 120
        // pixels to the right of the press.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(120, 0)), snack->mapToGlobal(QPointF(start + QPoint(120, 0))),
                         Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(snack, &move);
        QTest::mouseRelease(snack, Qt::LeftButton, {}, start + QPoint(120, 0));
        // The closing must have begun once the release is handled; the bar itself may go a little
        // later.
        QVERIFY(snack->isClosing());
        QTRY_VERIFY_WITH_TIMEOUT(!f.navigation->currentSnackBar(), 1500);
    }

    void plainMessageAtTheBottomWithItsMargin()
    {
        f.show("Login");
        PlainMessage message{QStringLiteral("Protocol Fixed"), QStringLiteral("m"), MessageKind::information,
                             MessagePlace::bottom};
        f.navigation->showPlainMessage(message);
        PlainMessageView *view = f.navigation->currentPlainMessage();
        // Unlike a notification, a plain message is there as soon as the call returns, so nothing
        // is awaited.
        QVERIFY(view->isVisible());
        QCOMPARE(view->x(), 16);
        // The margin of 16 applies on both sides, hence 32 off the width, and again between the
        // message and the window's lower edge.
        QCOMPARE(view->width(), f.window->width() - 32);
        QCOMPARE(view->y() + view->height(), f.window->height() - 16);
        QTRY_VERIFY_WITH_TIMEOUT(!f.navigation->currentPlainMessage(), 4000);
    }

private:
    struct Fixture : ScreenFixture {
        QString log() const { return readLogFile(dir->filePath("brontavia.log")); }
    } f;
};

// The application object has to exist before the theme is applied to it and before any widget is
// made. qExec() returns the number of failed cases, so zero means success.
static int runSuite(int argc, char *argv[])
{
    QApplication app(argc, argv);
    theme::apply(app);
    TestUiFrame test;
    return QTest::qExec(&test, argc, argv);
}

BRONTAVIA_SUITE_MAIN(runSuite)
#include "tst_ui_frame.moc"
