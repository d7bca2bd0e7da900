/*
 * Turns each line given to write or warn into one time-stamped, redacted line on stderr and, once
 * setFile has named one, in a file of bounded size. Both pass through emitLine into Qt's logging,
 * which hands the message to handleMessage, where it is formatted and written out. The file, the
 * echo switch and the known secrets sit in one Sink behind a mutex. A value given to addSecret is
 * known to the redaction only from then on, so it has to be added before a line that may contain
 * it.
 */
#include "core/devlog.h"

#include "core/owner_only.h"
#include "core/redact.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

// handleMessage recognises these categories by their common prefix, dot included. One named
// differently would bypass the redaction and the file.
Q_LOGGING_CATEGORY(lcApp, "brontavia.app")
Q_LOGGING_CATEGORY(lcStore, "brontavia.store")
Q_LOGGING_CATEGORY(lcAccount, "brontavia.account")
Q_LOGGING_CATEGORY(lcCatalogue, "brontavia.catalogue")
Q_LOGGING_CATEGORY(lcConnection, "brontavia.connection")
Q_LOGGING_CATEGORY(lcAgent, "brontavia.agent")
Q_LOGGING_CATEGORY(lcTunnel, "brontavia.tunnel")
Q_LOGGING_CATEGORY(lcLatency, "brontavia.latency")
Q_LOGGING_CATEGORY(lcUi, "brontavia.ui")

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
    // Redaction also precedes the escaping, because a secret containing a control character would
    // no longer match once escaped. The bound counts escaped characters: 70000 keep 65536 and
    // report 4464 more.
    QString out = escapedControls(redactSecrets(line, secrets));
    if (out.size() > kMaxLineChars) {
        const qsizetype dropped = out.size() - kMaxLineChars;
        out.truncate(kMaxLineChars);
        out += QStringLiteral(" ... [%1 more characters]").arg(dropped);
    }
    return out;
}

// A null file means that no file is written. The path can be set even so, after a failed open.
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
    // The caller holds the mutex. The check follows a write, so a file can pass the bound by its
    // last line.
    if (!s.file || s.file->size() < s.maxBytes)
        return;
    s.file->close();
    const QString old = s.path + QStringLiteral(".1");
    // QFile::rename does not replace an existing file, so the older one must go first. One earlier
    // file is kept. Should the rename fail, append mode carries on in the same file.
    QFile::remove(old);
    QFile::rename(s.path, old);
    owneronly::openFile(*s.file, QIODevice::WriteOnly | QIODevice::Append);
}

const char *levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "info";
}

QtMessageHandler g_previousHandler = nullptr;

// The one handler of our categories: time, level, category, then the
// redacted line. Everything else (Qt's own messages, a test framework's)
// goes on to the handler that was there before.
void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!context.category || std::strncmp(context.category, "brontavia.", 10) != 0) {
        if (g_previousHandler)
            g_previousHandler(type, context, message);
        return;
    }
    Sink &s = sink();
    // Held through formatting and output, because the secrets are read here and lines from several
    // threads must not mix. The mutex is not recursive: nothing called under it may use a function
    // here that locks it.
    QMutexLocker lock(&s.mutex);
    const QByteArray bytes = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")).toLatin1()
                              + levelWord(type) + ' ' + context.category + ": "
                              + boundedLine(message, s.secrets).toUtf8() + '\n');
    if (s.echo) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    }
    if (s.file && s.file->isOpen()) {
        s.file->write(bytes);
        // Hands the line to the system at once, so a crash of the program soon after does not lose
        // it.
        s.file->flush();
        rotateIfFull(s);
    }
}

void installHandler()
{
    // The static makes this happen once, even with several threads. A second install would make
    // handleMessage its own previous handler, and a foreign message would then recurse without
    // end.
    static const bool installed = [] {
        g_previousHandler = qInstallMessageHandler(handleMessage);
        return true;
    }();
    Q_UNUSED(installed);
}

void emitLine(const QLoggingCategory &category, QtMsgType type, const QString &line)
{
    installHandler();
    QMessageLogger logger(nullptr, 0, nullptr, category.categoryName());
    if (type == QtWarningMsg) {
        if (category.isWarningEnabled())
            logger.warning(category).noquote() << line;
    } else if (category.isInfoEnabled()) {
        // Without noquote the text would arrive in quotation marks with its special characters
        // escaped.
        logger.info(category).noquote() << line;
    }
}
} // namespace

void write(const QLoggingCategory &category, const QString &line)
{
    emitLine(category, QtInfoMsg, line);
}

void warn(const QLoggingCategory &category, const QString &line)
{
    emitLine(category, QtWarningMsg, line);
}

void write(const QString &line)
{
    emitLine(lcApp(), QtInfoMsg, line);
}

void setFile(const QString &path, qint64 maxBytes)
{
    Sink &s = sink();
    QMutexLocker lock(&s.mutex);
    // The old file is closed before anything else, so an empty path or a failed open leaves file
    // logging off.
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
    // A file left over from an earlier run may already be full.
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

QString excerpt(const QByteArray &body, qsizetype keepBytes)
{
    // A body that fits is returned unredacted; handleMessage can still match its secrets because
    // they are whole.
    if (body.size() <= keepBytes)
        return QString::fromUtf8(body);
    QStringList secrets;
    {
        // Copied so that redacting a large body does not hold the lock and stall other threads'
        // logging.
        QMutexLocker lock(&sink().mutex);
        secrets = sink().secrets;
    }
    const QByteArray redacted = redactSecrets(QString::fromUtf8(body), secrets).toUtf8();
    // Redaction can shorten the text below keepBytes, hence the minimum. With 5 bytes to keep of
    // "abcdé...", byte 5 is the second half of é, so the cut moves back to 4 and leaves "abcd".
    qsizetype cut = std::min(keepBytes, redacted.size());
    // Not inside a character: back over its continuation bytes.
    while (cut > 0 && cut < redacted.size() && (quint8(redacted.at(cut)) & 0xC0) == 0x80)
        --cut;
    return QString::fromUtf8(redacted.left(cut)) + QStringLiteral("\u2026 (%1 bytes in all)").arg(body.size());
}

void addSecret(const QString &value)
{
    Sink &s = sink();
    QMutexLocker lock(&s.mutex);
    // Values under 4 characters are ignored, as they would match inside ordinary words. Entries
    // stay until the process ends.
    if (value.size() >= 4 && !s.secrets.contains(value))
        s.secrets.append(value);
}

} // namespace devlog
