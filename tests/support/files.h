#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QTest>

namespace testing_support {

// The whole file as UTF-8 text; "" when it cannot be read.
inline QString readTextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Replaces the file's content; fails the test when it cannot.
inline void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The developer log's texts, one per line, without the time, level and
// category each line starts with; tests look for the texts.
inline QString readLogFile(const QString &path)
{
    static const QRegularExpression prefix(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} [a-z]+ [a-z.]+: "),
        QRegularExpression::MultilineOption);
    return readTextFile(path).remove(prefix);
}

} // namespace testing_support
