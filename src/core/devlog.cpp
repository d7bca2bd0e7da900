#include "core/devlog.h"

#include "core/owner_only.h"
#include "core/redact.h"

#include <QFile>
#include <QMutex>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace devlog {
namespace {
// A line longer than this (a whole catalogue answer, say) is cut, so one
// line cannot blow the file's size bound.
constexpr qsizetype kMaxLineChars = 64 * 1024;

// Control characters written as escapes, so a text from a peer (a body
// with line breaks, say) can never start a line of its own and pass for an
// entry the client wrote.
QString escapedControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\n')
            out += QStringLiteral("\\n");
        else if (u == '\r')
            out += QStringLiteral("\\r");
        else if ((u < 0x20 && u != '\t') || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// Redacts the whole line first, so a cut never leaves half a secret behind.
QString boundedLine(const QString &line, const QStringList &secrets)
{
    QString out = escapedControls(redactSecrets(line, secrets));
    if (out.size() > kMaxLineChars) {
        const qsizetype dropped = out.size() - kMaxLineChars;
        out.truncate(kMaxLineChars);
        out += QStringLiteral(" ... [%1 more characters]").arg(dropped);
    }
    return out;
}

struct Sink {
    QMutex mutex;
    std::unique_ptr<QFile> file;
    QString path;
    qint64 maxBytes = 1 << 20;
    bool echo = true;
    QStringList secrets;
};

Sink &sink()
{
    static Sink s;
    return s;
}

void rotateIfFull(Sink &s)
{
    if (!s.file || s.file->size() < s.maxBytes)
        return;
    s.file->close();
    const QString old = s.path + QStringLiteral(".1");
    QFile::remove(old);
    QFile::rename(s.path, old);
    owneronly::openFile(*s.file, QIODevice::WriteOnly | QIODevice::Append);
}
} // namespace

void write(const QString &line)
{
    Sink &s = sink();
    QMutexLocker lock(&s.mutex);
    const QByteArray bytes = boundedLine(line, s.secrets).toUtf8() + '\n';
    if (s.echo) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    }
    if (s.file && s.file->isOpen()) {
        s.file->write(bytes);
        s.file->flush();
        rotateIfFull(s);
    }
}

void setFile(const QString &path, qint64 maxBytes)
{
    Sink &s = sink();
    QMutexLocker lock(&s.mutex);
    s.file.reset();
    s.path = path;
    s.maxBytes = maxBytes;
    if (path.isEmpty())
        return;
    s.file = std::make_unique<QFile>(path);
    if (!owneronly::openFile(*s.file, QIODevice::WriteOnly | QIODevice::Append)) {
        s.file.reset();
        return;
    }
    rotateIfFull(s);
}

QString filePath()
{
    QMutexLocker lock(&sink().mutex);
    return sink().path;
}

void setEchoToStderr(bool echo)
{
    QMutexLocker lock(&sink().mutex);
    sink().echo = echo;
}

void addSecret(const QString &value)
{
    Sink &s = sink();
    QMutexLocker lock(&s.mutex);
    if (value.size() >= 4 && !s.secrets.contains(value))
        s.secrets.append(value);
}

} // namespace devlog
