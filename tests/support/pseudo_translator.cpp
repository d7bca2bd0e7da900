#include "support/pseudo_translator.h"

#include <QHash>
#include <QRegularExpression>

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

QString PseudoTranslator::pseudo(const QString &text)
{
    if (text.trimmed().isEmpty())
        return text;
    // Kept whole: placeholders, markup, entities and line breaks.
    static const QRegularExpression kept(QStringLiteral(R"(%L?\d+|%n|<[^>]*>|&[A-Za-z#0-9]+;|\n)"));
    QString out;
    qsizetype from = 0;
    for (auto match = kept.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch piece = match.next();
        for (qsizetype i = from; i < piece.capturedStart(); ++i)
            out += accented(text.at(i));
        out += piece.captured();
        from = piece.capturedEnd();
    }
    for (qsizetype i = from; i < text.size(); ++i)
        out += accented(text.at(i));
    // 40 % longer, brackets included.
    const qsizetype extra = qMax<qsizetype>(0, (text.size() * 4 + 9) / 10 - 2);
    QString padding;
    while (padding.size() < extra)
        padding += kPadding;
    return QLatin1Char('[') + out + padding.left(extra) + QLatin1Char(']');
}
