// The pushed screens: the server report with its location sheet, the
// feedback form and the two legal documents.
#include "support/screen_fixture.h"
#include "ui/models/server_list_model.h"
#include "ui/screens/feedback_screen.h"
#include "ui/screens/legal_document_screen.h"
#include "ui/screens/server_bottom_sheet.h"
#include "ui/screens/serverreport.h"
#include "ui/theme.h"
#include "ui/widgets/custom_button.h"
#include "ui/widgets/modal_overlay.h"
#include "support/suite_main.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>

using namespace testing_support;
using Kind = DevService::FaultKind;

// Fills in and sends the server report and the feedback form as a user would, and inspects the
// formatted text of the legal documents. Before each test function and data row, init() opens the
// fixture and signs in. The report tests go through openReport() to reach the form and mostly
// through pickInSheet() and clickRow() to choose a location, so the catalogue has to be set before
// a row is picked. The service records the requests it gets and can be told to delay or replace
// its answers, which lets a test compare both the message on the screen and the bytes that were
// sent.
class TestUiForms : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { f.startService(); }
    void init()
    {
        f.open();
        f.signIn();
    }
    void cleanup() { f.close(); }

    // ---- the server report

    void reportChecksInOrder_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("issue");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("message");
        // The first missing item decides the message, in the order server, issue, note. With an
        // issue and a note but no server, the message is still about the server.
        QTest::newRow("nothing filled in") << false << false << "" << "Please select a server";
        QTest::newRow("issue and note, no server") << false << true << "n" << "Please select a server";
        QTest::newRow("server only") << true << false << "" << "Please select an issue";
        QTest::newRow("server and note") << true << false << "n" << "Please select an issue";
        QTest::newRow("no note") << true << true << "" << "Please provide a note";
    }
    void reportChecksInOrder()
    {
        QFETCH(bool, server);
        QFETCH(bool, issue);
        QFETCH(QString, note);
        QFETCH(QString, message);
        f.setCatalogue(2);
        Serverreport *report = openReport();
        if (server)
            pickInSheet(report, 0);
        // Without this step the box stays at index -1, which is how a new form starts and what
        // counts as no issue.
        if (issue)
            report->issueInput()->setCurrentIndex(1);
        report->noteInput()->setText(note);
        QTest::mouseClick(report->findChild<QPushButton *>("submitReport"), Qt::LeftButton);
        // The report speaks through the plain message, whereas the feedback form uses the snack
        // bar. In both, the compared string is the title and the text joined by " / ".
        QCOMPARE(f.plainMessage(), QStringLiteral("Error / ") + message);
        PlainMessageView *view = f.navigation->currentPlainMessage();
        QVERIFY(view->atBottom());
        QCOMPARE(view->x(), 16);
        QCOMPARE(f.current(), QStringLiteral("Serverreport"));
        // An incomplete form has to be stopped before the network: no request may reach the
        // service.
        QVERIFY(f.service->requestsTo("/v1/report/generate").isEmpty());
    }

    // A row in the sheet stands for a location, but a report also names a sub-location, and the
    // first one is taken. Picking Paris therefore sets two ids and a label made of both names.
    void sheetPicksTheFirstSubLocation()
    {
        auto paris = makeLocation(7, {{QStringLiteral("p1.example")}, {QStringLiteral("p2.example")}});
        paris->name = QStringLiteral("Paris");
        // The part from the comma on is not displayed: "Centre, FR" appears as "Centre" both in
        // the list and in the label of the report.
        paris->subServers.at(0).name = QStringLiteral("Centre, FR");
        f.vpn->catalogue().setCatalogue(makeCatalogue({makeLocation(1, {{QStringLiteral("a.example")}}), paris}));
        Serverreport *report = openReport();
        QTest::mouseClick(report->serverField(), Qt::LeftButton);
        QVERIFY(report->sheet());
        auto *sheet = qobject_cast<ServerBottomSheet *>(report->sheet()->content());
        // Multiplying before dividing loses less to integer rounding: a window height of 805 gives
        // 563, whereas 805 / 10 * 7 would give 560.
        QCOMPARE(sheet->height(), f.window->height() * 7 / 10);
        QCOMPARE(sheet->model()->rowCount(), 2);
        QCOMPARE(sheet->model()->index(1).data(ServerListModel::PlaceRole).toString(), QStringLiteral("Centre"));
        clickRow(sheet->list(), 1);
        // The sheet goes away through the event loop, not within the click, so the wait comes
        // before the results are read.
        QTRY_VERIFY(!report->sheet());
        QCOMPARE(report->serverLabel(), QStringLiteral("Paris - Centre"));
        QCOMPARE(f.vpn->report().reportServerId(), 7);
        // Location 7 has 701 as its first sub-location, in the same way as location 3 has 301 in
        // the report body further down.
        QCOMPARE(f.vpn->report().reportSubServerId(), 701);
    }

    void sheetClosesWithoutAPick_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "close";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("tap above the sheet") << "outside";
    }
    void sheetClosesWithoutAPick()
    {
        QFETCH(QString, how);
        Serverreport *report = openReport(); // empty catalogue
        report->_showServerBottomSheet();
        // A QPointer becomes null when its object is destroyed, so the wait below ends when the
        // overlay is really deleted. A plain pointer would be left dangling.
        QPointer<ModalOverlay> overlay = report->sheet();
        auto *sheet = qobject_cast<ServerBottomSheet *>(overlay->content());
        QCOMPARE(sheet->model()->rowCount(), 0);
        // The outside press lands at (20, 20), near the top left corner of the overlay and above
        // the sheet, which takes up seven tenths of the window's height.
        if (how == QLatin1String("close"))
            QTest::mouseClick(sheet->findChild<QPushButton *>("closeSheetButton"), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(overlay, Qt::Key_Escape);
        else
            QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY(!overlay);
        QCOMPARE(report->serverLabel(), QStringLiteral("Select Server"));
        // Closing has to stop at the sheet: Escape or a press outside must not take the report
        // screen below with it.
        QCOMPARE(f.current(), QStringLiteral("Serverreport"));
    }

    void reportOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("color");
        // The status field in the body decides, not the HTTP code, so a 500 with status true is a
        // success. The field must be the JSON boolean: the text "true" counts as a failure. A body
        // that is not JSON has a message of its own.
        QTest::newRow("status true") << 200 << QByteArray(R"({"status":true})") << "Server report sent successfully" << "#4CAF50";
        QTest::newRow("500 with status true") << 500 << QByteArray(R"({"status":true})") << "Server report sent successfully" << "#4CAF50";
        QTest::newRow("200 with status false") << 200 << QByteArray(R"({"status":false})") << "Failed to send server report" << "#F44336";
        QTest::newRow("status as text") << 200 << QByteArray(R"({"status":"true"})") << "Failed to send server report" << "#F44336";
        QTest::newRow("not JSON") << 502 << QByteArray("<html>Bad gateway</html>") << "Error sending server report" << "#F44336";
    }
    void reportOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, color);
        f.setCatalogue(3);
        // The service answers with the status code and body of the row instead of handling the
        // report itself.
        f.service->setFault("/v1/report/generate", {Kind::Body, status, 0, body});
        Serverreport *report = openReport();
        // Rows count from zero, so row 2 is the third location, which is the server_id 3 in the
        // expected body.
        pickInSheet(report, 2);
        // Chosen by its text and not by its position, so the test does not depend on the order of
        // the issues.
        report->issueInput()->setCurrentIndex(report->issueInput()->findText(QStringLiteral("Server Down")));
        // Three blanks count as a note. The form refuses only an empty one and sends this one
        // untrimmed, as the expected body shows.
        report->noteInput()->setText(QStringLiteral("   "));
        QTest::keyClick(report->noteInput(), Qt::Key_Return); // Enter submits
        QTRY_COMPARE(f.plainMessage(), QStringLiteral("Server Report / ") + message);
        // The screen is still open when the message appears, after a success too. The return to
        // Bottomnav follows a little later.
        QCOMPARE(f.current(), QStringLiteral("Serverreport"));
        const QList<DevRequest> sent = f.service->requestsTo("/v1/report/generate");
        QCOMPARE(sent.size(), 1);
        // The raw bytes are compared, so the order of the keys, the missing blanks between them
        // and the ids being numbers instead of text are all part of the check.
        QCOMPARE(sent.at(0).body, QByteArray(R"({"issue":"Server Down","server_id":3,"sub_server_id":301,"note":"   "})"));
        // The colour separates the rows: the two successes go on to the return to Bottomnav, and
        // the three failures end in this branch.
        if (color != "#4CAF50") {
            // A failure keeps the screen and the user's note for another try.
            settle(1000);
            // Checked after a pause, because a success closes the screen with a delay and an
            // immediate look could not tell the two cases apart.
            QCOMPARE(f.current(), QStringLiteral("Serverreport"));
            QCOMPARE(report->noteInput()->text(), QStringLiteral("   "));
            QCOMPARE(report->issueInput()->currentText(), QStringLiteral("Server Down"));
            QVERIFY(report->serverLabel() != QStringLiteral("Select Server"));
            QVERIFY(!f.vpn->report().isSendingReport());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.current(), QStringLiteral("Bottomnav"), 2000);
        QVERIFY(!f.vpn->report().isSendingReport());

        // Opened again: an empty form.
        Serverreport *again = openReport();
        QCOMPARE(again->serverLabel(), QStringLiteral("Select Server"));
        // QComboBox uses -1 for no selection, so a reopened form does not keep the last issue.
        QCOMPARE(again->issueInput()->currentIndex(), -1);
        QVERIFY(again->noteInput()->text().isEmpty());
    }

    void reportShowsTheSpinnerWhileSending()
    {
        f.setCatalogue(1);
        f.service->setFault("/v1/report/generate", {Kind::Slow, 0, 400, {}});
        Serverreport *report = openReport();
        pickInSheet(report, 0);
        report->issueInput()->setCurrentIndex(0);
        report->noteInput()->setText(QStringLiteral("slow"));
        QTest::mouseClick(report->findChild<QPushButton *>("submitReport"), Qt::LeftButton);
        // The flag is set by the time the click returns, and the fault delays the answer so that
        // this state can be seen. The widgets may follow a moment later, hence the QTRY below.
        QVERIFY(f.vpn->report().isSendingReport());
        QTRY_VERIFY(report->findChild<QWidget *>("sendingReport")->isVisible());
        // The button and the sendingReport widget take turns: while one is shown, the other is
        // hidden.
        QVERIFY(!report->findChild<QPushButton *>("submitReport")->isVisible());
        // The answer (a refusal here: nobody is signed in) brings the button back.
        QTRY_VERIFY_WITH_TIMEOUT(report->findChild<QPushButton *>("submitReport")->isVisible(), 3000);
        QVERIFY(!f.vpn->report().isSendingReport());
    }

    // An answer that comes after the user has left the report must not close whichever screen is
    // on top by then.
    void reportLeftDuringTheSendStaysLeft()
    {
        f.setCatalogue(1);
        f.service->setFault("/v1/report/generate", {Kind::Slow, 0, 300, {}});
        Serverreport *report = openReport();
        f.navigation->push(QStringLiteral("FeedbackScreen")); // a deeper screen must stay
        f.navigation->pop();
        // Read again after the push and pop, so that the pointer is the screen now on top.
        report = qobject_cast<Serverreport *>(f.navigation->currentScreen());
        pickInSheet(report, 0);
        report->issueInput()->setCurrentIndex(0);
        report->noteInput()->setText(QStringLiteral("n"));
        QTest::mouseClick(report->findChild<QPushButton *>("submitReport"), Qt::LeftButton);
        // The fault is still holding the answer back here, so the screen goes away while its
        // request is open.
        f.navigation->pop(); // the user goes back at once
        QCOMPARE(f.current(), QStringLiteral("Bottomnav"));
        f.navigation->push(QStringLiteral("FeedbackScreen"));
        // The wait is longer than the delay of the answer, so a late reaction to it would have
        // shown up before the check.
        settle(1200);
        QCOMPARE(f.current(), QStringLiteral("FeedbackScreen")); // nothing closed it
    }

    // ---- feedback

    void feedbackSendsAndClearsEveryCopy()
    {
        // The sign-in from init() does not satisfy the service, which refuses the report in the
        // spinner test. The demo login comes first so that the feedback is accepted.
        f.logInToDemo();
        f.auth->setEmailText(QStringLiteral("ann@example.test"));
        f.navigation->push(QStringLiteral("FeedbackScreen"));
        auto *screen = qobject_cast<FeedbackScreen *>(f.navigation->currentScreen());
        // Nothing was typed here. The form takes the address from the text shared through f.auth,
        // which is why it is set before the screen opens.
        QCOMPARE(screen->emailInput()->text(), QStringLiteral("ann@example.test"));
        QTest::keyClicks(screen->subjectInput(), QStringLiteral("Speed"));
        screen->messageInput()->setFocus();
        QTest::keyClicks(screen->messageInput(), QStringLiteral("line one"));
        // In the message Return starts a new line, unlike in the e-mail input, where it submits
        // the form.
        QTest::keyClick(screen->messageInput(), Qt::Key_Return);
        QTest::keyClicks(screen->messageInput(), QStringLiteral("line two"));
        QCOMPARE(f.auth->messageText(), QStringLiteral("line one\nline two"));
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(f.snackBar(), QStringLiteral("Success / Feedback submitted successfully"));
        QCOMPARE(screen->subjectInput()->text(), QString());
        QCOMPARE(screen->messageInput()->toPlainText(), QString());
        // The address is cleared as well, although it was filled in from the shared text and not
        // typed on this screen.
        QCOMPARE(screen->emailInput()->text(), QString());
        QCOMPARE(f.current(), QStringLiteral("FeedbackScreen"));
        const QList<DevRequest> sent = f.service->requestsTo("/v1/feedback/store");
        QCOMPARE(sent.size(), 1);
        // The body is form-encoded: a blank becomes +, the at sign %40 and the line break %0A, so
        // the two lines of the message arrive as line+one%0Aline+two.
        QCOMPARE(sent.at(0).body, QByteArray("subject=Speed&email=ann%40example.test&message=line+one%0Aline+two"));
    }

    void feedbackKeepsTheTextWhenItFails_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("serviceFails");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty subject") << "a@b.test" << "" << false << "Error / All fields are required";
        QTest::newRow("service error page") << "a@b.test" << "s" << true << "Error / Failed to send feedback";
        // An address that cannot be one is turned away before it is sent.
        const QString invalid = QStringLiteral("Error / Enter a valid email address");
        // These rows spell out what an address needs: one at sign with text before it, a domain
        // with a dot and no empty label, and no blanks. The domain of a@b..test splits into b, an
        // empty label and test, so it is refused.
        QTest::newRow("no at sign") << "not-an-email" << "s" << false << invalid;
        QTest::newRow("nothing before the at sign") << "@b.test" << "s" << false << invalid;
        QTest::newRow("no domain") << "a@" << "s" << false << invalid;
        QTest::newRow("domain without a dot") << "a@localhost" << "s" << false << invalid;
        QTest::newRow("empty domain label") << "a@b..test" << "s" << false << invalid;
        QTest::newRow("two at signs") << "a@b@c.test" << "s" << false << invalid;
        QTest::newRow("a blank inside") << "a b@c.test" << "s" << false << invalid;
    }
    void feedbackKeepsTheTextWhenItFails()
    {
        QFETCH(QString, email);
        QFETCH(QString, subject);
        QFETCH(bool, serviceFails);
        QFETCH(QString, message);
        if (serviceFails)
            f.service->setFault("/v1/feedback/store", {Kind::Html, 500, 0, {}});
        f.show("FeedbackScreen");
        auto *screen = qobject_cast<FeedbackScreen *>(f.navigation->currentScreen());
        QTest::keyClicks(screen->emailInput(), email);
        QTest::keyClicks(screen->subjectInput(), subject);
        // A single blank is enough for a message: the row with the failing service gets past the
        // form's own checks with it.
        QTest::keyClicks(screen->messageInput(), QStringLiteral(" "));
        QTest::keyClick(screen->emailInput(), Qt::Key_Return); // Enter submits
        QTRY_COMPARE(f.snackBar(), message);
        QCOMPARE(screen->messageInput()->toPlainText(), QStringLiteral(" "));
        QCOMPARE(screen->emailInput()->text(), email);
        QVERIFY(!screen->submitButton()->showsSpinner());
        // One request in the row where the service fails, none in the other eight, where the form
        // turns the input away itself.
        QCOMPARE(f.service->requestsTo("/v1/feedback/store").size(), serviceFails ? 1 : 0);
    }

    // ---- legal documents

    void documentsShowASpinnerUntilTheirText_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("privacy") << "PrivacyPolicyScreen";
        QTest::newRow("terms") << "TermsOfServiceScreen";
    }
    void documentsShowASpinnerUntilTheirText()
    {
        QFETCH(QString, screen);
        f.show(screen);
        auto *document = qobject_cast<LegalDocumentScreen *>(f.navigation->currentScreen());
        // No text has been loaded at this point, so the screen opens with its spinner.
        QVERIFY(document->showsSpinner());
        settle(300);
        QVERIFY(document->showsSpinner()); // no time limit
        // The texts arrive while the screen is already open, so it has to replace the spinner by
        // itself, without being shown again.
        await(f.vpn->documents().getOptions());
        QVERIFY(!document->showsSpinner());
        QVERIFY(document->view()->toPlainText().contains(
            screen == QLatin1String("TermsOfServiceScreen") ? QStringLiteral("Terms of Service") : QStringLiteral("Privacy Policy")));
        // After logout the texts are empty again, and so is the screen.
        f.vpn->resetStateOnLogout();
        QVERIFY(document->showsSpinner());
    }

    void documentHonoursTheStyleTable()
    {
        // Loaded before the screen is shown, so the document is already filled when the walk over
        // its blocks starts.
        await(f.vpn->documents().getOptions());
        f.show("TermsOfServiceScreen");
        auto *screen = qobject_cast<LegalDocumentScreen *>(f.navigation->currentScreen());
        QTextDocument *document = screen->view()->document();
        // The expected look of one heading level: font size in pixels, weight, margins above and
        // below, and the alpha of the text from 0 to 255.
        struct Expected {
            int pixelSize;
            int weight;
            qreal top;
            qreal bottom;
            int alpha;
        };
        // The key is the heading level: level 2 has 20 pixels, weight 700, margins of 20 and 10
        // and opaque text. For a level not listed here, value() returns zeros, so such a heading
        // fails at the font size.
        const QHash<int, Expected> headings{{1, {24, 700, 24, 12, 255}}, {2, {20, 700, 20, 10, 255}}, {3, {18, 600, 16, 8, 255}}};
        // The counters prove that the loop really met each kind of block. Without them an empty
        // document would pass, as no comparison would run.
        int seenHeadings = 0, seenParagraphs = 0, seenItems = 0, seenStrong = 0, seenRules = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            const QTextBlockFormat format = block.blockFormat();
            // The first fragment stands for the whole block here. Differently formatted parts
            // further along are visited by the inner loop.
            const QTextCharFormat chars = block.begin().fragment().charFormat();
            if (format.headingLevel() > 0) {
                const Expected want = headings.value(format.headingLevel());
                QCOMPARE(chars.font().pixelSize(), want.pixelSize);
                QCOMPARE(chars.fontWeight(), want.weight);
                QCOMPARE(format.topMargin(), want.top);
                QCOMPARE(format.bottomMargin(), want.bottom);
                QCOMPARE(chars.foreground().color().alpha(), want.alpha);
                ++seenHeadings;
            } else if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
                // Qt puts this property on the block it makes for a horizontal rule, which has no
                // text to compare.
                ++seenRules;
            } else if (block.textList()) {
                QCOMPARE(format.bottomMargin(), 8.0);
                QCOMPARE(chars.font().pixelSize(), 16);
                // An alpha of 204 is four fifths of 255, so items and paragraphs are slightly
                // fainter than the headings.
                QCOMPARE(chars.foreground().color().alpha(), 204);
                ++seenItems;
            } else if (!block.text().isEmpty()) {
                QCOMPARE(format.bottomMargin(), 12.0);
                QCOMPARE(chars.foreground().color().alpha(), 204);
                QCOMPARE(format.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
                QCOMPARE(format.lineHeight(), 160.0);
                ++seenParagraphs;
            }
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                // Headings are excluded because level 3 also has weight 600 and would otherwise be
                // counted as emphasised text.
                if (it.fragment().charFormat().fontWeight() == 600 && format.headingLevel() == 0) {
                    QCOMPARE(it.fragment().charFormat().foreground().color(), QColor(Qt::white));
                    ++seenStrong;
                }
            }
        }
        QCOMPARE(seenHeadings, 3); // h1, h2, h3
        // Paragraphs and emphasised parts have a lower bound, while headings, items and rules are
        // counted exactly, so a change to the served text can require new numbers here.
        QVERIFY(seenParagraphs >= 3);
        QCOMPARE(seenItems, 3);
        QVERIFY(seenStrong >= 2);
        QCOMPARE(seenRules, 1);
    }

    void linksDoNothing()
    {
        // The text goes in through the cache, so the document with its link is known and no
        // request is needed.
        f.store->write(QString(keys::cachedPrivacyPolicy), "<p><a href=\"https://example.invalid/\">away</a></p>");
        f.vpn->documents().loadOptionsFromCache();
        f.show("PrivacyPolicyScreen");
        auto *screen = qobject_cast<LegalDocumentScreen *>(f.navigation->currentScreen());
        // Both settings matter: openLinks lets the view follow a link at all, and
        // openExternalLinks hands outside addresses to the desktop.
        QVERIFY(!screen->view()->openLinks());
        QVERIFY(!screen->view()->openExternalLinks());
        const QString before = screen->view()->toHtml();
        // Emitting the signal stands in for a press on the link and reaches a handler if the
        // screen has connected one. Neither the text nor the source of the view may change.
        emit screen->view()->anchorClicked(QUrl(QStringLiteral("https://example.invalid/")));
        QCOMPARE(screen->view()->toHtml(), before);
        QVERIFY(screen->view()->source().isEmpty());
    }

private:
    // Shows Bottomnav first so that the report has a screen below to return to, then pushes the
    // report and runs the pending events before a test clicks on it. Returns null if the current
    // screen is not a Serverreport.
    Serverreport *openReport()
    {
        f.show("Bottomnav");
        f.navigation->push(QStringLiteral("Serverreport"));
        QApplication::processEvents();
        return qobject_cast<Serverreport *>(f.navigation->currentScreen());
    }

    // Opens the sheet by a direct call instead of a press on the server field, presses the row and
    // waits until the sheet is gone, so the caller can go on with the form. The row counts from
    // zero and must exist in the catalogue set earlier.
    void pickInSheet(Serverreport *report, int row)
    {
        report->_showServerBottomSheet();
        auto *sheet = qobject_cast<ServerBottomSheet *>(report->sheet()->content());
        // Gives the list a chance to lay out its rows, since clickRow() reads their rectangles.
        QApplication::processEvents();
        clickRow(sheet->list(), row);
        QTRY_VERIFY(!report->sheet());
    }

    // The press goes to the viewport because visualRect() returns viewport coordinates. It lands
    // 60 pixels right of and 20 below the row's top left corner: a row starting at (0, 72) is
    // pressed at (60, 92).
    static void clickRow(QListView *list, int row)
    {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(60, 20));
    }

    ScreenFixture f;
};

static int runSuite(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Applied before the test builds a widget, so the screens get their look from the start.
    theme::apply(app);
    TestUiForms test;
    // The result is zero when all tests pass and is handed on as the result of the suite.
    return QTest::qExec(&test, argc, argv);
}

BRONTAVIA_SUITE_MAIN(runSuite)
#include "tst_ui_forms.moc"
