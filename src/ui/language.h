#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QTranslator;
class Store;

// The language the client speaks: the system's, unless the user chose one
// in Settings. A change takes effect at once: every screen and the tray are
// drawn again in the new language, with no restart.
// Qt's own texts (a text field's menu, the standard dialogs) follow it:
// Qt's translation is loaded beside ours.
namespace language {

// One entry of the Settings choice. An empty code follows the system.
struct Choice {
    QString code;
    QString name; // in its own language, so anyone can find theirs
};

// System, English, then every shipped translation.
QList<Choice> choices();
// The language codes a translation ships for, without English.
QStringList shippedTranslations();

// The first of the user's preferred languages (most preferred first, as
// QLocale::uiLanguages() gives them) that the client speaks; English when
// none is.
QString bestMatch(const QStringList &preferred);

// The code stored in Settings ("" when the user left it to the system).
QString storedChoice(const Store &store);
// Saves the user's choice and speaks it at once.
void choose(Store &store, const QString &code);
// Speaks what the store says: the user's choice, else the system's language.
void applyStored(const Store &store);
// Speaks this language now ("" for the system's).
void apply(const QString &code);
// The language spoken now ("en" when no translation is installed).
QString current();
// Whether the window's texts are the English originals: texts only the
// service can translate (its legal documents, the consent policy) then need
// no word that they are in English.
bool speaksEnglish();

// Takes the place of the shipped translations: for tests that draw every
// screen with other texts. Null goes back to the shipped ones.
void useTranslatorForTesting(QTranslator *translator);

} // namespace language
