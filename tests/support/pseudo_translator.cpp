#include "support/pseudo_translator.h"

#include <QHash>

namespace {

QChar accented(QChar c)
{
    static const QHash<QChar, QChar> map = [] {
        // Accents the bundled faces have (their Latin-1 range), so a face
        // that cannot draw a text means the text, not the made-up language.
        const QString plain = QStringLiteral("aceinouyACEINOUY");
        const QString marked = QStringLiteral("áçéíñöüýÅÇÉÍÑÖÜÝ");
        QHash<QChar, QChar> pairs;
        for (qsizetype i = 0; i < plain.size(); ++i)
            pairs.insert(plain.at(i), marked.at(i));
        return pairs;
    }();
    return map.value(c, c);
}

// Words of the padding, so that a long text can still wrap between them.
const QString kPadding = QStringLiteral(" Lörém ípsüm dölör sít ámét çönséçtétür ádípísçíñg élít séd dö");

} // namespace

QString PseudoTranslator::translate(const char *, const char *sourceText, const char *, int) const
{
    return pseudo(QString::fromUtf8(sourceText));
}

// How many characters at `at` are to be kept whole: a placeholder (%1,
// %L1, %n), a tag, an entity or a line break; 0 for a letter to accent.
static qsizetype keptLength(const QString &text, qsizetype at)
{
    const QChar c = text.at(at);
    const auto next = [&](qsizetype i) { return i < text.size() ? text.at(i) : QChar(); };
    if (c == QLatin1Char('\n'))
        return 1;
    if (c == QLatin1Char('%')) {
        if (next(at + 1) == QLatin1Char('n'))
            return 2;
        qsizetype end = at + 1;
        if (next(end) == QLatin1Char('L'))
            ++end;
        const qsizetype digits = end;
        while (next(end).isDigit())
            ++end;
        return end > digits ? end - at : 0;
    }
    if (c == QLatin1Char('<') || c == QLatin1Char('&')) {
        const QChar close = c == QLatin1Char('<') ? QLatin1Char('>') : QLatin1Char(';');
        const qsizetype end = text.indexOf(close, at + 1);
        if (end < 0)
            return 0;
        if (c == QLatin1Char('&')) {
            for (qsizetype i = at + 1; i < end; ++i) {
                if (!text.at(i).isLetterOrNumber() && text.at(i) != QLatin1Char('#'))
                    return 0;
            }
        }
        return end + 1 - at;
    }
    return 0;
}

QString PseudoTranslator::pseudo(const QString &text)
{
    if (text.trimmed().isEmpty())
        return text;
    QString out;
    for (qsizetype at = 0; at < text.size();) {
        if (const qsizetype kept = keptLength(text, at); kept > 0) {
            out += text.mid(at, kept);
            at += kept;
        } else {
            out += accented(text.at(at++));
        }
    }
    // 40 % longer, brackets included.
    const qsizetype extra = qMax<qsizetype>(0, (text.size() * 4 + 9) / 10 - 2);
    QString padding;
    while (padding.size() < extra)
        padding += kPadding;
    return QLatin1Char('[') + out + padding.left(extra) + QLatin1Char(']');
}
