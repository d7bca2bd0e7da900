// The sign-in screens and their shared controls: inputs shared through
// AuthController, each password field's own eye, the one spinner of every
// submit button, the screen flow, Enter to submit, Tab order and accessible
// names.
#include "support/screen_fixture.h"
#include "core/notifications.h"
#include "ui/screens/forget.h"
#include "ui/screens/login.h"
#include "ui/screens/signup.h"
#include "ui/theme.h"
#include "ui/widgets/custom_button.h"
#include "ui/widgets/custom_textfield.h"
#include "ui/widgets/server_image.h"
#include "ui/widgets/spinner.h"
#include "support/suite_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace testing_support;

// Drives the sign-in screens with key and mouse events and compares what the widgets show with the
// state behind them: the text shared through f.auth, the screen stack in f.navigation and the
// values in f.store. The service is started once for the run, while init() and cleanup() open and
// close the fixture around each test function and each data row, so a test begins by showing the
// screen it needs. Outcomes that depend on the service or the event loop are waited for with
// await() or the QTRY macros; the effects of a click or a setter are compared at once.
class TestUiAccount : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { f.startService(); }
    void init() { f.open(); }
    void cleanup() { f.close(); }

    void emailTypedOnLoginIsThereOnRecovery()
    {
        auto *login = f.show<Login>("Login");
        QTest::keyClicks(login->emailField()->input(), QStringLiteral("ann@example.test"));
        QCOMPARE(f.auth->emailText(), QStringLiteral("ann@example.test"));
        QTest::mouseClick(f.visibleWithText<QAbstractButton>(QStringLiteral("Forgot Password ?")), Qt::LeftButton);
        QCOMPARE(f.current(), QStringLiteral("Forget"));
        auto *forget = qobject_cast<Forget *>(f.navigation->currentScreen());
        QCOMPARE(forget->emailField()->input()->text(), QStringLiteral("ann@example.test"));
        // A change made by the controller reaches every open input.
        f.auth->setEmailText(QString());
        // Login lies under Forget on the stack and is still alive, so its pointer remains usable
        // and its input has to follow the controller although nobody sees it.
        QCOMPARE(forget->emailField()->input()->text(), QString());
        QCOMPARE(login->emailField()->input()->text(), QString());
    }

    // The eye offers what a press does, in its picture and its name.
    void eyeButtonSaysWhatItWillDo()
    {
        auto *login = f.show<Login>("Login");
        QLineEdit *password = login->passwordField()->input();
        QToolButton *eye = login->passwordField()->eyeButton();
        QTest::keyClicks(password, QStringLiteral("Secret-1"));
        QCOMPARE(f.auth->passwordText(), QStringLiteral("Secret-1"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(eye->accessibleName(), QStringLiteral("Show password"));
        // QIcon has no equality operator, so the pictures are compared as rendered pixels, each
        // time at the same size of 18.
        const QImage hiddenIcon = eye->icon().pixmap(18).toImage();
        eye->click();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        // displayText() is what the input draws. text() would return the password in both modes
        // and prove nothing about the reveal.
        QCOMPARE(password->displayText(), QStringLiteral("Secret-1"));
        QCOMPARE(eye->accessibleName(), QStringLiteral("Hide password"));
        QVERIFY(eye->icon().pixmap(18).toImage() != hiddenIcon);
        eye->click();
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // The mask has one bullet (U+2022) per character, and "Secret-1" has eight.
        QCOMPARE(password->displayText(), QString(8, QChar(0x2022)));
        QCOMPARE(eye->accessibleName(), QStringLiteral("Show password"));
        QCOMPARE(eye->icon().pixmap(18).toImage(), hiddenIcon);
    }

    // A password revealed on one screen is hidden on the next one, on the
    // same screen when it is shown again, and after a logout.
    void aRevealedPasswordStaysOnItsScreen()
    {
        // Asks for both halves, the masked input and the name the eye has in that state, so a
        // field whose eye and input disagree does not pass as hidden.
        const auto hidden = [](CustomTextfiled1 *field) {
            return field->input()->echoMode() == QLineEdit::Password
                   && field->eyeButton()->accessibleName() == QLatin1String("Show password");
        };
        await(f.store->write(QString(keys::userConsent), true));
        auto *login = f.show<Login>("Login");
        login->passwordField()->eyeButton()->click();
        QVERIFY(!hidden(login->passwordField()));

        // Signup is pushed on top of Login, which keeps the login pointer valid for the check
        // after back().
        QTest::mouseClick(f.visibleWithText<QAbstractButton>(QStringLiteral("Sign Up")), Qt::LeftButton);
        QCOMPARE(f.current(), QStringLiteral("Signup"));
        // findChild() without a name returns the first match, so this relies on the password field
        // being the first CustomTextfiled1 found in Signup.
        auto *signupField = f.navigation->currentScreen()->findChild<CustomTextfiled1 *>();
        QVERIFY(hidden(signupField));
        signupField->eyeButton()->click();
        QVERIFY(!hidden(signupField));

        f.navigation->back();
        QCOMPARE(f.current(), QStringLiteral("Login"));
        QVERIFY(hidden(login->passwordField()));

        // Revealed once more, because back() has just been shown to hide it and the logout check
        // needs something to reset.
        login->passwordField()->eyeButton()->click();
        f.logInToDemo();
        QTRY_COMPARE_WITH_TIMEOUT(f.current(), QStringLiteral("Bottomnav"), 5000);
        await(f.auth->logout());
        QCOMPARE(f.current(), QStringLiteral("Login"));
        // Login is read from the navigation again: after a login and a logout, the screen now
        // shown need not be the object the old pointer refers to.
        QVERIFY(hidden(qobject_cast<Login *>(f.navigation->currentScreen())->passwordField()));
        QTest::mouseClick(f.visibleWithText<QAbstractButton>(QStringLiteral("Sign Up")), Qt::LeftButton);
        QVERIFY(hidden(f.navigation->currentScreen()->findChild<CustomTextfiled1 *>()));
    }

    void everySubmitButtonSpinsWhileALoginRuns()
    {
        // The Slow fault holds the answer back, which leaves time to look at both buttons while
        // the request is still running.
        f.service->setFault("/v1/login", {DevService::FaultKind::Slow, 0, 600, {}});
        auto *login = f.show<Login>("Login");
        f.auth->setEmailText(QString::fromLatin1(DevService::demoEmail()));
        // A wrong password makes the login fail, so no jump to Bottomnav takes Signup away before
        // its button is checked.
        f.auth->setPasswordText(QStringLiteral("wrong password"));
        QVERIFY(!login->loginButton()->showsSpinner());
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QTRY_VERIFY(f.auth->isLoading());
        QVERIFY(login->loginButton()->showsSpinner());
        QVERIFY(login->loginButton()->text().isEmpty());
        QVERIFY(login->loginButton()->isEnabled()); // stays pressable
        f.navigation->push(QStringLiteral("Signup"));
        auto *signup = qobject_cast<Signup *>(f.navigation->currentScreen());
        // Nothing was submitted on Signup. Its button spins because it follows the loading state
        // in f.auth, even though the screen was opened after the login had started.
        QVERIFY(signup->signUpButton()->showsSpinner());
        QTRY_VERIFY_WITH_TIMEOUT(!f.auth->isLoading(), 5000);
        QVERIFY(!signup->signUpButton()->showsSpinner());
        // This button was created in the middle of the login, so it must get its label back
        // without ever having shown it before.
        QCOMPARE(signup->signUpButton()->text(), QStringLiteral("Sign Up"));
    }

    // The tick lives in the one Login object: clicking the box changes rememberMe(), nothing is
    // stored, and a Login shown afresh starts without it.
    void rememberMeIsOnlyTheBox()
    {
        auto *login = f.show<Login>("Login");
        login->rememberBox()->click();
        QVERIFY(login->rememberMe());
        // A null value means that nothing is stored under this key.
        QVERIFY(f.store->read(QStringLiteral("rememberMe")).is_null());
        auto *fresh = f.show<Login>("Login");
        QVERIFY(!fresh->rememberMe());
        QVERIFY(!fresh->rememberBox()->isChecked());
    }

    // Each link pushes a new screen even if one of the same kind is already below, so three taps
    // from Login give four entries and not a return to the first Login.
    void signUpAndSignInStackScreens()
    {
        f.show("Login");
        // The button is looked up at the moment of each tap, and by visibility, because screens
        // further down the stack carry the same texts.
        const auto tap = [this](const QString &text) {
            auto *button = f.visibleWithText<QAbstractButton>(text);
            QVERIFY2(button, qPrintable(text));
            QTest::mouseClick(button, Qt::LeftButton);
        };
        tap(QStringLiteral("Sign Up"));
        tap(QStringLiteral("Sign In"));
        tap(QStringLiteral("Sign Up"));
        QCOMPARE(f.stack(), (QStringList{"Login", "Signup", "Login", "Signup"}));
    }

    void enterInThePasswordSignsIn()
    {
        f.signIn();
        // The stored token is emptied first, so that reaching Bottomnav has to come from the login
        // sent below.
        await(f.store->write(QString(keys::token), ""));
        auto *login = f.show<Login>("Login");
        QTest::keyClicks(login->emailField()->input(), QString::fromLatin1(DevService::demoEmail()));
        QTest::keyClicks(login->passwordField()->input(), QString::fromLatin1(DevService::demoPassword()));
        QTest::keyClick(login->passwordField()->input(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(f.current(), QStringLiteral("Bottomnav"), 5000);
        // A stack of one shows that the login replaced the screens instead of pushing on top of
        // them: there is no Login left to go back to.
        QCOMPARE(f.stack().size(), 1);
        QTRY_COMPARE(f.snackBar(), QStringLiteral("Success / Logged in successfully"));
    }

    // The same button is pressed twice on purpose. The first press closes the notification and
    // leaves Forget on the screen, the second one goes back to Login.
    void backToLoginClosesANotificationFirst()
    {
        f.show("Login");
        f.navigation->push(QStringLiteral("Forget"));
        auto *forget = qobject_cast<Forget *>(f.navigation->currentScreen());
        QTest::mouseClick(forget->submitButton(), Qt::LeftButton); // empty e-mail: an error notification
        QTRY_VERIFY(!f.snackBar().isEmpty());
        // The text is matched with its trailing blank, as in the table of screen texts below.
        QAbstractButton *back = f.visibleWithText<QAbstractButton>(QStringLiteral("Back to Login ? "));
        QVERIFY(back);
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(f.current(), QStringLiteral("Forget"));
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(f.current(), QStringLiteral("Login"));
    }

    // The rows hold the labels exactly as shown, with their trailing blanks and the line break in
    // the password hint, so a change of wording on a screen has to be made here too.
    void screensShowTheirTexts_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("Login") << "Login"
                               << QStringList{"Welcome Back", "Enter your email and password to log in ", "Email",
                                              "Password", "Remember me", "Forgot Password ?", "Login",
                                              "Don't have an account?", "Sign Up"};
        QTest::newRow("Signup") << "Signup"
                                << QStringList{"Create an account to continue! ", "username", "Email", "Password",
                                               "Password must be at least 8 character, uppercase,lowercase, and\nunique code like #%!",
                                               "Sign Up", "Sign In"};
        QTest::newRow("Forget") << "Forget"
                                << QStringList{"Forgot Password?",
                                               QString::fromUtf8("Enter your email and we’ll send you a link to reset your password."),
                                               "Email", "Submit", "Back to Login ? "};
    }
    void screensShowTheirTexts()
    {
        QFETCH(QString, screen);
        QFETCH(QStringList, texts);
        f.show(screen);
        for (const QString &text : texts)
            QVERIFY2(f.showsText(text), qPrintable(text));
    }

    void tabFollowsTheVisualOrder()
    {
        auto *login = f.show<Login>("Login");
        // focusWidget() returns null while no window of the application is active, so the window
        // is activated before the input gets the focus.
        f.window->activateWindow();
        login->emailField()->input()->setFocus();
        QList<QWidget *> order;
        QWidget *focus = QApplication::focusWidget();
        // Notes the focused widget before each Tab. If the focus gets lost, the loop ends early,
        // and the shorter list fails the comparison below instead of a null widget being passed to
        // keyClick().
        for (int i = 0; i < 7 && focus; ++i) {
            order << focus;
            QTest::keyClick(focus, Qt::Key_Tab);
            focus = QApplication::focusWidget();
        }
        const QList<QWidget *> expected{login->emailField()->input(),
                                        login->passwordField()->input(),
                                        login->passwordField()->eyeButton(),
                                        login->rememberBox(),
                                        f.visibleWithText(QStringLiteral("Forgot Password ?")),
                                        login->loginButton(),
                                        f.visibleWithText(QStringLiteral("Sign Up"))};
        QCOMPARE(order, expected);
    }

    // The round location picture: a spinner while loading, the picture when
    // it arrives (kept in the disk cache), the globe when it cannot load.
    void locationPictures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loads");
        // The port is taken from the running service, so the pictures are asked for where it
        // really listens.
        const QString base = QStringLiteral("http://127.0.0.1:%1/images/").arg(QUrl(f.service->baseUrl()).port());
        QTest::newRow("demo picture") << base + QStringLiteral("3.png") << true;
        QTest::newRow("empty address") << QString() << false;
        QTest::newRow("nothing listens") << QStringLiteral("http://127.0.0.1:9/a.png") << false;
        // Removing the seven characters of "images/" leaves the scheme, host and port, so this row
        // asks the same service for something that is not a picture.
        QTest::newRow("not a picture") << base.chopped(7) + QStringLiteral("v1/options") << false;
        QTest::newRow("not http") << QStringLiteral("file:///etc/passwd") << false;
    }
    void locationPictures()
    {
        QFETCH(QString, url);
        QFETCH(bool, loads);
        ServerImage image(url, 36);
        // Loading may already be over at this point, so the spinner is checked only if it is not.
        // The image is never shown, hence isVisibleTo(): isVisible() would be false throughout.
        if (image.isLoading())
            QVERIFY(image.findChild<Spinner *>()->isVisibleTo(&image));
        QTRY_VERIFY_WITH_TIMEOUT(!image.isLoading(), 5000);
        QCOMPARE(image.showsGlobe(), !loads);
        QVERIFY(!image.findChild<Spinner *>()->isVisibleTo(&image));
        QImage drawn(36, 36, QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, which would otherwise fill the
        // corners and hide whether the picture is round.
        image.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(drawn.pixelColor(0, 0).alpha(), 0); // outside the circle
        // The middle of the 36 by 36 image must be painted in all rows, by the picture or by the
        // globe.
        QVERIFY(drawn.pixelColor(18, 18).alpha() > 0);
        if (loads) {
            // requestsTo() is given the path alone, here "/images/3.png", without host and port.
            QCOMPARE(f.service->requestsTo(QUrl(url).path().toUtf8()).size(), 1);
            QDirIterator cached(f.imageCacheDir(), QDir::Files, QDirIterator::Subdirectories);
            QVERIFY2(cached.hasNext(), "nothing in the disk cache");
            ServerImage again(url, 36); // from memory: no second request
            // Checked without running the event loop, so the picture has to be there as soon as
            // the constructor returns.
            QVERIFY(!again.isLoading());
            QCOMPARE(f.service->requestsTo(QUrl(url).path().toUtf8()).size(), 1);
        }
    }

    void everyControlHasAnAccessibleName_data()
    {
        QTest::addColumn<QString>("screen");
        for (const char *name : {"UserConsentScreen", "Login", "Signup", "Forget", "Bottomnav", "Serverreport",
                                 "FeedbackScreen", "PrivacyPolicyScreen", "TermsOfServiceScreen", "AppsOutsideVpnScreen"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everyControlHasAnAccessibleName()
    {
        QFETCH(QString, screen);
        // The consent screen is examined without a sign-in, the other nine screens after one.
        if (screen != QLatin1String("UserConsentScreen"))
            f.signIn();
        f.setCatalogue(3);
        QWidget *shown = f.show(screen);
        QVERIFY(shown);
        for (QWidget *control : shown->findChildren<QWidget *>()) {
            // A control that is hidden or refuses the focus cannot be reached with the keyboard,
            // so it is passed over.
            if (!control->isVisible() || control->focusPolicy() == Qt::NoFocus)
                continue;
            // Narrows the check to buttons, including check boxes and tool buttons, and to text
            // inputs. Other focusable widgets, such as lists, are not looked at.
            if (!qobject_cast<QAbstractButton *>(control) && !qobject_cast<QLineEdit *>(control) &&
                !qobject_cast<QPlainTextEdit *>(control))
                continue;
            // A button's visible text is its name for assistive technology.
            auto *button = qobject_cast<QAbstractButton *>(control);
            // The && binds before the ?:, so the text is used just for a button without an
            // accessible name: a plain "Login" button yields "Login". An input without one yields
            // an empty name and fails, since it has no label of its own to fall back on.
            const QString name = control->accessibleName().isEmpty() && button ? button->text() : control->accessibleName();
            QVERIFY2(!name.isEmpty(),
                     qPrintable(QStringLiteral("%1 in %2").arg(control->metaObject()->className(), screen)));
        }
    }

private:
    ScreenFixture f;
};

static int runSuite(int argc, char *argv[])
{
    // Widgets need a QApplication, so it is created before the test object and, as locals are
    // destroyed in reverse order, outlives the fixture inside it.
    QApplication app(argc, argv);
    theme::apply(app);
    TestUiAccount test;
    return QTest::qExec(&test, argc, argv);
}

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
// It brings in the meta-object code through which Qt Test finds the slots.
BRONTAVIA_SUITE_MAIN(runSuite)
#include "tst_ui_account.moc"
