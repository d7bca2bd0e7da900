/*
 * Decides which language the client speaks and installs the matching translators in the
 * application. A choice is a language code, or an empty string for the system's preference;
 * unknown codes are turned into that empty choice when stored or read back. Changes of language go
 * through apply(), which replaces the translators held in one shared state. English is the
 * language of the source texts and so needs no translator. While a test translator is set, apply()
 * leaves everything alone.
 */
#include "ui/language.h"

#include "core/detached.h"
#include "core/devlog.h"
#include "core/json.h"
#include "core/store.h"
#include "core/store_keys.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace language {

namespace {

const QString kEnglish = QStringLiteral("en");

// Every translation the client ships, named in its own language.
const QList<Choice> &shipped()
{
    // An entry here is offered to the user and accepted as a stored or system language; it also
    // needs its brontavia_<code>.qm among the program's resources, or apply() cannot load it.
    static const QList<Choice> list = {
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
    };
    return list;
}

struct Spoken {
    std::unique_ptr<QTranslator> translator;
    // Qt's own texts (a text field's menu, the standard dialogs).
    std::unique_ptr<QTranslator> qtTexts;
    // Not owned: whoever set it must keep it alive while it is installed.
    QTranslator *testing = nullptr;
    QString code = kEnglish;
};

Spoken &spoken()
{
    static Spoken state;
    return state;
}

// Compares whole codes: "de-AT" and the empty string are both unknown, so tags have to go through
// bestMatch first.
bool isKnown(const QString &code)
{
    return code == kEnglish || shippedTranslations().contains(code);
}

void install(QTranslator *translator)
{
    if (translator)
        QCoreApplication::installTranslator(translator);
}

void uninstall(QTranslator *translator)
{
    if (translator)
        QCoreApplication::removeTranslator(translator);
}

// Qt's translation of its own texts: beside the program on Windows (the
// package's translations folder), Qt's translations folder on Linux
// (Debian's qt6-translations-l10n).
std::unique_ptr<QTranslator> qtTextsIn(const QString &code)
{
    // The first folder with a loadable file wins. Null costs only Qt's own texts; the client's
    // translation is installed all the same.
    auto translator = std::make_unique<QTranslator>();
    const QString file = QStringLiteral("qtbase_") + code;
    for (const QString &folder : {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (translator->load(file, folder))
            return translator;
    }
    devlog::warn(lcUi(), QStringLiteral("No translation of Qt's own texts for ") + code
                             + QStringLiteral(": text fields' menus and standard dialogs stay English"));
    return nullptr;
}

} // namespace

QList<Choice> choices()
{
    // Built anew at each call, because the word for "System" follows the language spoken at that
    // moment.
    QList<Choice> list = {{QString(), QCoreApplication::translate("Language", "System")},
                          {kEnglish, QStringLiteral("English")}};
    list.append(shipped());
    return list;
}

QStringList shippedTranslations()
{
    QStringList codes;
    for (const Choice &choice : shipped())
        codes.append(choice.code);
    return codes;
}

// The user's order decides: "it-IT", "de-AT", "fr" gives "de", the first one known. English counts
// as known, so "en-US" before "de" gives "en".
QString bestMatch(const QStringList &preferred)
{
    for (const QString &tag : preferred) {
        // "de-AT", "de_AT" and "de" all ask for German.
        qsizetype end = 0;
        while (end < tag.size() && tag[end] != u'-' && tag[end] != u'_')
            ++end;
        const QString code = tag.left(end).toLower();
        if (isKnown(code))
            return code;
    }
    return kEnglish;
}

QString storedChoice(const Store &store)
{
    const Json value = store.read(QString(keys::language));
    // A missing value, one that is not text and a code that is not known all read as the system's
    // choice.
    if (!value.is_string())
        return {};
    const QString code = fromStd(value.get<std::string>());
    return isKnown(code) ? code : QString();
}

void choose(Store &store, const QString &code)
{
    const QString choice = isKnown(code) ? code : QString();
    detached(&store, &Store::write, QString(keys::language), Json(toStd(choice)));
    // Given the choice itself, not what the store holds, so it does not depend on the write having
    // finished.
    apply(choice);
}

void applyStored(const Store &store)
{
    apply(storedChoice(store));
}

void apply(const QString &code)
{
    Spoken &state = spoken();
    if (state.testing)
        return;
    const QString wanted = code.isEmpty() ? bestMatch(QLocale::system().uiLanguages()) : code;
    // Nothing to do when the language stays the same, such as a change from "System" to the
    // language the system already gave.
    if (wanted == state.code)
        return;
    // Loaded before anything is removed: a failed load returns with the present translators and
    // code untouched.
    auto translator = std::make_unique<QTranslator>();
    if (wanted != kEnglish
        && !translator->load(QStringLiteral(":/i18n/brontavia_") + wanted + QStringLiteral(".qm"))) {
        devlog::warn(lcUi(), QStringLiteral("No translation for ") + wanted + QStringLiteral(": English it is"));
        return;
    }
    // Removed from the application before they are deleted below.
    uninstall(state.translator.get());
    uninstall(state.qtTexts.get());
    state.translator.reset();
    state.qtTexts.reset();
    if (wanted != kEnglish) {
        state.translator = std::move(translator);
        state.qtTexts = qtTextsIn(wanted);
        // Qt asks the translator installed last first, so the client's own goes in after Qt's and
        // wins where both know a text.
        install(state.qtTexts.get());
        install(state.translator.get());
    }
    state.code = wanted;
    devlog::write(lcUi(), QStringLiteral("Language: ") + wanted);
}

QString current()
{
    return spoken().code;
}

bool speaksEnglish()
{
    // The code alone is not enough: it reads "en" while a test translator is in use.
    return !spoken().testing && spoken().code == kEnglish;
}

// Passing null ends the test and leaves English, after which apply() works again.
void useTranslatorForTesting(QTranslator *translator)
{
    Spoken &state = spoken();
    uninstall(state.testing);
    uninstall(state.translator.get());
    uninstall(state.qtTexts.get());
    state.translator.reset();
    state.qtTexts.reset();
    // Matches the translators just removed; with the old code kept, a later apply() of that
    // language would return without loading it.
    state.code = kEnglish;
    state.testing = translator;
    install(translator);
}

} // namespace language
