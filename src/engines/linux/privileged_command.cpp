/*
 * Finds programs, judges whether a file may be run as root, and runs a program as a task with
 * input, a time limit and captured output. The parts are independent: runCommand makes no
 * ownership check, so a caller that runs something as root has to call fitForRoot itself. Failures
 * come back as text meant to be shown or logged.
 */
#include "engines/linux/privileged_command.h"

#include <QCoro/QCoroProcess>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

#include <sys/stat.h>

namespace {
// Counted in bytes from the end of the output, where a failing program usually says why.
constexpr qsizetype kOutputTail = 2000;

QString exitedWith(const QString &what, int exitCode, const QByteArray &output)
{
    QString text = what + QStringLiteral(" exited with code %1").arg(exitCode);
    const QString tail = QString::fromUtf8(output.right(kOutputTail)).trimmed();
    if (!tail.isEmpty())
        text += QStringLiteral(": ") + tail;
    return text;
}
} // namespace

QString findSystemProgram(const QString &name)
{
    // A fixed list instead of PATH, so the user's environment cannot choose the program. Earlier
    // folders win, and an empty string means not found.
    static const QStringList folders{QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/local/bin"),
                                     QStringLiteral("/usr/sbin"),       QStringLiteral("/usr/bin"),
                                     QStringLiteral("/sbin"),           QStringLiteral("/bin")};
    return QStandardPaths::findExecutable(name, folders);
}

Result<> fitForRoot(const QString &path)
{
    const QFileInfo program(path);
    const QString folder = program.absolutePath();
    struct stat file {};
    struct stat parent {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0 || !S_ISREG(file.st_mode))
        return failure(path + QStringLiteral(" is not there"));
    if (::stat(QFile::encodeName(folder).constData(), &parent) != 0)
        return failure(folder + QStringLiteral(" is not there"));
    // Write permission for the group counts as well: 0755 passes, 0775 does not.
    const auto othersMayWrite = [](const struct stat &info) { return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0; };
    if (file.st_uid != 0 || othersMayWrite(file))
        return failure(QStringLiteral("refused to run ") + path
                       + QStringLiteral(" as root: root does not own it, or others may change it"));
    // The direct folder gets no exception for the sticky bit, unlike those above it. A file
    // directly in /tmp is refused, while one in a closed root-owned folder below /tmp can pass.
    if (parent.st_uid != 0 || othersMayWrite(parent))
        return failure(QStringLiteral("refused to run ") + path + QStringLiteral(" as root: root does not own ")
                       + folder + QStringLiteral(", or others may change it"));
    // Nobody else may move a folder above it aside and put another in its
    // place: each is root's and closed, or sticky (as /tmp is).
    for (QDir above(folder); above.cdUp();) {
        struct stat info {};
        const bool sticky = ::stat(QFile::encodeName(above.path()).constData(), &info) == 0
            && (info.st_mode & S_ISVTX) != 0;
        if (info.st_uid != 0 || (othersMayWrite(info) && !sticky))
            return failure(QStringLiteral("refused to run ") + path + QStringLiteral(" as root: root does not own ")
                           + above.path() + QStringLiteral(", or others may change it"));
        if (above.isRoot())
            break;
    }
    return success();
}

QCoro::Task<Result<QByteArray>> runCommand(QString what, QString program, QStringList arguments, QByteArray input,
                                           std::chrono::milliseconds limit)
{
    auto process = std::make_unique<QProcess>();
    // Merged so that error messages end up in the same output that exitedWith quotes.
    process->setProcessChannelMode(QProcess::MergedChannels);
    if (!co_await qCoro(*process).start(program, arguments))
        co_return failure(what + QStringLiteral(" could not be started: ") + process->errorString().trimmed());
    if (!input.isEmpty())
        process->write(input);
    // Done even without input: a program that reads its standard input would otherwise wait for an
    // end that does not come. Data already written is still delivered first.
    process->closeWriteChannel();
    const bool finished = co_await qCoro(*process).waitForFinished(limit);
    if (!finished) {
        // The short wait lets the killed child be collected before the QProcess is destroyed; it
        // blocks for at most a second.
        process->kill();
        process->waitForFinished(1000);
    }
    // Checked before the exit code, which means nothing for a program that was killed or crashed.
    if (!finished || process->exitStatus() != QProcess::NormalExit)
        co_return failure(what + QStringLiteral(" did not finish in time"));
    const QByteArray output = process->readAll();
    if (process->exitCode() != 0)
        co_return failure(exitedWith(what, process->exitCode(), output));
    co_return output;
}
