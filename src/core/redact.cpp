#include "core/redact.h"

#include <QRegularExpression>

namespace {
const QString kMask = QStringLiteral("[redacted]");

// JSON members whose values are credentials or carry a private key.
const QRegularExpression &jsonSecretField()
{
    static const QRegularExpression re(QStringLiteral(
        R"re("(access_token|token|password|password_confirmation|private_key|privateKey|config|qr_code)"\s*:\s*"(?:[^"\\]|\\.)*")re"));
    return re;
}
const QRegularExpression &formSecretField()
{
    static const QRegularExpression re(
        QStringLiteral(R"re(\b(access_token|token|password|password_confirmation)=[^&\s]*)re"));
    return re;
}
const QRegularExpression &wireguardKeyLine()
{
    // Matches the key in wg-quick text, also inside a JSON string where the
    // line break is written as \n.
    static const QRegularExpression re(QStringLiteral(
        R"re(\b(PrivateKey|PresharedKey)(\s*=\s*)[A-Za-z0-9+/=]+)re"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression &bearer()
{
    static const QRegularExpression re(QStringLiteral(R"re(\bBearer\s+(?!null\b)[^\s",]+)re"));
    return re;
}
} // namespace

QString redactSecrets(const QString &text, const QStringList &knownSecrets)
{
    QString out = text;
    for (const QString &secret : knownSecrets) {
        if (secret.size() >= 4)
            out.replace(secret, kMask);
    }
    out.replace(jsonSecretField(), QStringLiteral("\"\\1\":\"") + kMask + QStringLiteral("\""));
    out.replace(formSecretField(), QStringLiteral("\\1=") + kMask);
    out.replace(wireguardKeyLine(), QStringLiteral("\\1\\2") + kMask);
    out.replace(bearer(), QStringLiteral("Bearer ") + kMask);
    return out;
}
