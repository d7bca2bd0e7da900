// The client in its user's language: which language the system asks for,
// a choice in Settings that redraws every screen at once and outlives a
// logout, the tray and the controllers' messages in the same language,
// texts the service sends to stay as the service files them, and the
// made-up language the look check draws with.
#include "support/screen_fixture.h"
#include "support/pseudo_translator.h"
#include "core/user_messages.h"
#include "ui/language.h"
#include "ui/screens/bottomnav.h"
#include "ui/screens/serverreport.h"
#include "ui/tray/desktop_notifications.h"
#include "ui/tray/system_tray.h"
#include "ui/tray/tray_model.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/settings_tile.h"
#include "support/suite_main.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace testing_support;

// Drives the client's language handling through real screens, a real tray object and the
// translation calls, and compares the texts that come out with literal English, German, French and
// Spanish ones. The tests share one fixture, which starts the service once and is opened and
// closed around each run. A test switches either directly with language::apply or as a user does,
// through choose() and the Settings dialog. The language outlasts a single test, so cleanup sets
// it back to English. Widgets already on show may follow a switch only after events have run,
// hence the QTRY checks; texts made after the switch are compared at once.
class TestLanguages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { f.startService(); }
    // Qt Test calls init and cleanup around every data row too, not just once per test function,
    // so each row gets its own open and close.
    void init() { f.open(); }
    void cleanup()
    {
        // English goes back in before the window closes, and the events this causes are run while
        // the fixture is still open. Without it the next row would start in the last row's
        // language and its English texts would not match.
        language::apply(QStringLiteral("en"));
        QApplication::processEvents();
        f.close();
    }

    void theSystemsFirstSpokenLanguageWins_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("spoken");
        // The region is dropped: "de-AT" gives "de", and "en-US" behind it no longer counts.
        QTest::newRow("a region of a shipped language") << QStringList{"de-AT", "en-US"} << "de";
        QTest::newRow("underscore and capitals") << QStringList{"ES_es"} << "es";
        QTest::newRow("first unknown, second shipped") << QStringList{"pt-BR", "fr-CA"} << "fr";
        // English counts as a spoken language in its own right, so "en-GB" ends the search before
        // "de-DE" is looked at.
        QTest::newRow("English before a shipped one") << QStringList{"en-GB", "de-DE"} << "en";
        QTest::newRow("nothing shipped") << QStringList{"pt-BR", "ja"} << "en";
        QTest::newRow("nothing asked") << QStringList{} << "en";
    }
    void theSystemsFirstSpokenLanguageWins()
    {
        QFETCH(QStringList, preferred);
        QFETCH(QString, spoken);
        QCOMPARE(language::bestMatch(preferred), spoken);
    }

    void aStoredChoiceIsReadBack_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("choice");
        QTest::newRow("a shipped language") << "fr" << "fr";
        QTest::newRow("English") << "en" << "en";
        QTest::newRow("the system's") << "" << "";
        // An unknown code reads back as the empty choice, the same answer as for the system's
        // language, not as "xx" or "en".
        QTest::newRow("a language no longer shipped") << "xx" << "";
    }
    void aStoredChoiceIsReadBack()
    {
        QFETCH(QString, stored);
        QFETCH(QString, choice);
        // Written straight to the store rather than through language::choose, so that codes such
        // as "xx" can be put there.
        await(f.store->write(QString(keys::language), toStd(stored)));
        QCOMPARE(language::storedChoice(*f.store), choice);
    }

    // A choice in Settings: the screens on the stack are made again at once,
    // in the new language, and every tab speaks it.
    void choosingInSettingsRedrawsEveryScreen_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        QTest::newRow("Home") << 0 << "Fastest Server" << "Schnellster Server";
        QTest::newRow("server list") << 1 << "Server Locations" << "Serverstandorte";
        // This text is the same in both languages, so the row shows that the tile is there after
        // each switch; the change of language itself is seen in the "Einstellungen" and "Settings"
        // checks.
        QTest::newRow("Settings") << 2 << "Kill Switch" << "Kill Switch";
        QTest::newRow("Settings' own tile") << 2 << "Language" << "Sprache";
        QTest::newRow("the bottom bar") << 2 << "Home" << "Start";
    }
    void choosingInSettingsRedrawsEveryScreen()
    {
        QFETCH(int, tab);
        QFETCH(QString, english);
        QFETCH(QString, german);
        f.signIn();
        // The language tile is on tab 2, so Settings must be the current tab before choose() looks
        // for it, here and again before the way back.
        f.vpn->setTabIndex(2);
        f.show<Bottomnav>("Bottomnav");
        choose(QStringLiteral("language_de"));
        QTRY_VERIFY(f.showsText(QStringLiteral("Einstellungen")));
        // Still exactly one entry: the redraw replaces the screen and does not push a second one
        // on top.
        QCOMPARE(f.stack(), QStringList{"Bottomnav"});
        QCOMPARE(fromStd(f.store->read(QString(keys::language)).get<std::string>()), QStringLiteral("de"));
        f.vpn->setTabIndex(tab);
        QTRY_VERIFY2(f.showsText(german), qPrintable(german));

        f.vpn->setTabIndex(2);
        choose(QStringLiteral("language_en"));
        QTRY_VERIFY(f.showsText(QStringLiteral("Settings")));
        f.vpn->setTabIndex(tab);
        QTRY_VERIFY2(f.showsText(english), qPrintable(english));
    }

    void theTrayAndTheMessagesFollow()
    {
        TrayModel model(*f.vpn);
        DesktopNotifications notifications;
        SystemTray tray(model, *f.window, notifications);
        // The English texts are checked first, so the French ones below prove a change in actions
        // that already existed.
        QCOMPARE(tray.quitAction()->text(), QStringLiteral("Quit"));
        QCOMPARE(tray.toggleAction()->text(), QStringLiteral("Connect"));
        language::apply(QStringLiteral("fr"));
        QTRY_COMPARE(tray.quitAction()->text(), QStringLiteral("Quitter"));
        QCOMPARE(tray.toggleAction()->text(), QStringLiteral("Connecter"));
        // Messages are put together when asked for, so they need no waiting.
        QCOMPARE(usermessage::feedbackSent().text, QStringLiteral("Avis envoyé"));
        QCOMPARE(usermessage::connectFailed(QStringLiteral("x")).text, QStringLiteral("Échec de la connexion : x"));
        language::apply(QStringLiteral("en"));
        QTRY_COMPARE(tray.quitAction()->text(), QStringLiteral("Quit"));
    }

    void theChoiceOutlivesALogout()
    {
        f.signIn();
        f.show<Bottomnav>("Bottomnav");
        language::choose(*f.store, QStringLiteral("es"));
        await(f.auth->logout());
        QCOMPARE(language::storedChoice(*f.store), QStringLiteral("es"));
        // The missing token shows that the logout did clear the store, which is what makes the
        // surviving language count.
        QVERIFY(f.store->read(QString(keys::token)).is_null());
    }

    // The service files a report's issue under its English name, whatever
    // the list shows.
    void aReportsIssueIsSentAsTheServiceNamesIt()
    {
        language::apply(QStringLiteral("de"));
        auto *report = f.show<Serverreport>("Serverreport");
        QComboBox *issue = report->issueInput();
        issue->setCurrentIndex(1);
        QCOMPARE(issue->currentText(), QStringLiteral("Server ausgefallen"));
        // The shown text and the item's data differ on purpose: "Server ausgefallen" is for the
        // reader, "Server Down" is the name for the service. Translating the data as well would
        // break this.
        QCOMPARE(issue->currentData().toString(), QStringLiteral("Server Down"));
        QCOMPARE(report->serverLabel(), QStringLiteral("Server wählen"));
    }

    // What only the service can translate says that it is in English.
    void englishOnlyTextsSaySo_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("noted");
        QTest::newRow("consent in English") << "UserConsentScreen" << "en" << false;
        QTest::newRow("consent in German") << "UserConsentScreen" << "de" << true;
        QTest::newRow("terms in Spanish") << "TermsOfServiceScreen" << "es" << true;
        QTest::newRow("privacy policy in English") << "PrivacyPolicyScreen" << "en" << false;
    }
    void englishOnlyTextsSaySo()
    {
        QFETCH(QString, screen);
        QFETCH(QString, code);
        QFETCH(bool, noted);
        language::apply(code);
        QWidget *shown = f.show(screen);
        // Only the presence of a child with this object name is tested, so renaming that widget
        // makes the noted rows fail.
        QCOMPARE(shown->findChild<QWidget *>(QStringLiteral("englishOnly")) != nullptr, noted);
    }

    void theMadeUpLanguage_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("a word") << "Settings" << QStringList{};
        QTest::newRow("a placeholder") << "Failed to connect: %1" << QStringList{"%1"};
        QTest::newRow("two placeholders") << "Could not reach %1; still connected to %2" << QStringList{"%1", "%2"};
        QTest::newRow("markup and a line break") << "<b>Bold</b> and\nmore" << QStringList{"<b>", "</b>", "\n"};
    }
    void theMadeUpLanguage()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, kept);
        const QString pseudo = PseudoTranslator::pseudo(source);
        QVERIFY(pseudo.startsWith(QLatin1Char('[')) && pseudo.endsWith(QLatin1Char(']')));
        // At least 1.4 times the source's length, brackets included, in whole numbers: "Settings"
        // has 8 characters, 8 * 14 = 112, so 12 are enough and 11 are not.
        QVERIFY2(pseudo.size() * 10 >= source.size() * 14, qPrintable(pseudo));
        QVERIFY(pseudo != QLatin1Char('[') + source + QLatin1Char(']'));
        for (const QString &piece : kept)
            QVERIFY2(pseudo.contains(piece), qPrintable(piece));
        // An empty text stays empty and gets no brackets.
        QCOMPARE(PseudoTranslator::pseudo(QString()), QString());
    }

    // Qt's own texts speak the language too: a text field's menu and the
    // standard dialogs' buttons.
    void qtsOwnTextsFollow_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("selectAll");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("German") << "de" << "&Kopieren" << "Alles auswählen" << "Abbrechen";
        QTest::newRow("Spanish") << "es" << "&Copiar" << "Seleccionar todo" << "Cancelar";
        QTest::newRow("French") << "fr" << "Cop&ier" << "Tout sélectionner" << "Annuler";
        QTest::newRow("English") << "en" << "&Copy" << "Select All" << "Cancel";
    }
    void qtsOwnTextsFollow()
    {
        QFETCH(QString, code);
        QFETCH(QString, copy);
        QFETCH(QString, selectAll);
        QFETCH(QString, cancel);
        language::apply(code);
        QLineEdit field;
        // The caller owns this menu. It is declared after the field, so it is destroyed first.
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts << action->text().section(u'\t', 0, 0);
        QVERIFY2(texts.contains(copy), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(selectAll), qPrintable(texts.join(u'|')));
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), cancel);
    }

private:
    // Opens the Settings language dialog and picks an entry.
    void choose(const QString &entry)
    {
        // Finds the tile by its text in the current language, so the same helper works from
        // English ("Language") and from German ("Sprache"). Tiles that are not visible are passed
        // over.
        const auto languageTile = [this]() -> SettingsTile * {
            for (SettingsTile *candidate : f.window->findChildren<SettingsTile *>()) {
                if (candidate->isVisible() && candidate->text() == QCoreApplication::translate("Setting", "Language"))
                    return candidate;
            }
            return nullptr;
        };
        SettingsTile *tile = nullptr;
        // The search is run again on each try, so a tile that appears only after a redraw is
        // found, and no pointer from an earlier look is kept.
        QTRY_VERIFY((tile = languageTile()));
        tile->click();
        QPushButton *option = nullptr;
        // Entries are found by object name, such as "language_de", which does not depend on the
        // language shown.
        QTRY_VERIFY((option = f.window->findChild<QPushButton *>(entry)));
        option->click();
    }

    ScreenFixture f;
};

BRONTAVIA_TEST_MAIN(TestLanguages)
#include "tst_languages.moc"
