#include "core/redact.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {
const QString kMask = QStringLiteral("[redacted]");

#define SECRET_FIELDS "(access_token|token|password|password_confirmation|private_key|privatekey|preshared_key|presharedkey|config|qr_code)"

// JSON members whose values are credentials or carry a private key, in any
// case ("Password", "PRIVATE_KEY").
const QRegularExpression &jsonSecretField()
{
    static const QRegularExpression re(QStringLiteral(R"re(")re" SECRET_FIELDS R"re("\s*:\s*"(?:[^"\\]|\\.)*")re"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}
// The same members inside a JSON text that is itself a JSON string, where
// every quote is written \" and every backslash \\.
const QRegularExpression &escapedJsonSecretField()
{
    static const QRegularExpression re(
        QStringLiteral(R"re(\\")re" SECRET_FIELDS R"re(\\"\s*:\s*\\"(?:[^"\\]|\\\\\\"|\\\\\\\\|\\\\[^"\\])*\\")re"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression &formSecretField()
{
    static const QRegularExpression re(
        QStringLiteral(R"re(\b(access_token|token|password|password_confirmation|private_key|preshared_key)=[^&\s]*)re"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression &wireguardKeyLine()
{
    // The key in wg-quick text, also inside a JSON string where the line
    // break before it is written as \n (so no word boundary is asked for).
    static const QRegularExpression re(
        QStringLiteral(R"re((PrivateKey|PresharedKey|private_key|preshared_key)(\s*[=:]\s*)[A-Za-z0-9+/=]+)re"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression &bearer()
{
    static const QRegularExpression re(QStringLiteral(R"re(\bBearer\s+(?!null\b)[^\s",]+)re"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Each pattern above needs one of these words, in any case. A line of
// plain ASCII with none of them cannot match, and is not run through
// them: most lines are such, and a client that logs only those never
// loads the expression engine. Outside ASCII, matching without case
// knows more spellings ("ſ" for s, the Kelvin sign for k), so such a
// line always goes through.
bool mayHoldSecretField(const QString &text)
{
    static constexpr QLatin1StringView words[] = {
        QLatin1StringView("token"),  QLatin1StringView("password"), QLatin1StringView("private"),
        QLatin1StringView("preshared"), QLatin1StringView("config"), QLatin1StringView("qr_code"),
        QLatin1StringView("bearer")};
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return true;
    }
    return std::any_of(std::begin(words), std::end(words),
                       [&](QLatin1StringView word) { return text.contains(word, Qt::CaseInsensitive); });
}

// A secret as it may appear in a logged text: as it is, escaped in a JSON
// string (with or without "\/", with non-ASCII as \uXXXX) and encoded in a
// URL or a form.
QStringList spellingsOf(const QString &secret)
{
    QString json;
    QString jsonAscii;
    for (const QChar c : secret) {
        QString escaped;
        switch (c.unicode()) {
        case '"': escaped = QStringLiteral("\\\""); break;
        case '\\': escaped = QStringLiteral("\\\\"); break;
        case '\n': escaped = QStringLiteral("\\n"); break;
        case '\t': escaped = QStringLiteral("\\t"); break;
        case '\r': escaped = QStringLiteral("\\r"); break;
        default:
            escaped = c.unicode() < 0x20 ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')) : QString(c);
        }
        json += escaped;
        jsonAscii += c.unicode() >= 0x7f ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')) : escaped;
    }
    QString slashed = json;
    slashed.replace(u'/', QStringLiteral("\\/"));
    const QString url = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    QString form = url;
    form.replace(QStringLiteral("%20"), QStringLiteral("+"));
    QStringList spellings{secret, json, jsonAscii, slashed, url, form, jsonAscii.toUpper()};
    spellings.removeDuplicates();
    // Longest first, so a spelling that holds another is masked whole.
    std::sort(spellings.begin(), spellings.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return spellings;
}
} // namespace

QString redactSecrets(const QString &text, const QStringList &knownSecrets)
{
    QString out = text;
    for (const QString &secret : knownSecrets) {
        if (secret.size() < 4)
            continue;
        for (const QString &spelling : spellingsOf(secret))
            out.replace(spelling, kMask, Qt::CaseSensitive);
    }
    if (!mayHoldSecretField(out))
        return out;
    out.replace(escapedJsonSecretField(), QStringLiteral("\\\"\\1\\\":\\\"") + kMask + QStringLiteral("\\\""));
    out.replace(jsonSecretField(), QStringLiteral("\"\\1\":\"") + kMask + QStringLiteral("\""));
    out.replace(formSecretField(), QStringLiteral("\\1=") + kMask);
    out.replace(bearer(), QStringLiteral("Bearer ") + kMask);
    out.replace(wireguardKeyLine(), QStringLiteral("\\1\\2") + kMask);
    return out;
}
