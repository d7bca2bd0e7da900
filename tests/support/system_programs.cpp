/*
 * Looks programs up in a fixed folder list and runs them in a coroutine that turns each way of
 * ending into the output or one failure text. A run goes through start, input, wait and exit
 * checks in that order, and the output is read only after a normal end.
 */
#include "support/system_programs.h"

#include <QCoro/QCoroProcess>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

#include <sys/stat.h>

namespace {
// Bytes kept from the end of the output: of 5000 bytes printed, the first 3000 are dropped.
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
    static const QStringList folders{QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/local/bin"),
                                     QStringLiteral("/usr/sbin"),       QStringLiteral("/usr/bin"),
                                     QStringLiteral("/sbin"),           QStringLiteral("/bin")};
    return QStandardPaths::findExecutable(name, folders);
}

QCoro::Task<Result<QByteArray>> runCommand(QString what, QString program, QStringList arguments, QByteArray input,
                                           std::chrono::milliseconds limit)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    if (!co_await qCoro(*process).start(program, arguments))
        co_return failure(what + QStringLiteral(" could not be started: ") + process->errorString().trimmed());
    if (!input.isEmpty())
        process->write(input);
    // Closing sends end of file, without which a program that reads its input to the end would
    // wait until the limit.
    process->closeWriteChannel();
    const bool finished = co_await qCoro(*process).waitForFinished(limit);
    if (!finished) {
        // Killing does not wait by itself; the extra second lets the process end before its
        // QProcess is destroyed.
        process->kill();
        process->waitForFinished(1000);
    }
    if (!finished || process->exitStatus() != QProcess::NormalExit)
        co_return failure(what + QStringLiteral(" did not finish in time"));
    const QByteArray output = process->readAll();
    if (process->exitCode() != 0)
        co_return failure(exitedWith(what, process->exitCode(), output));
    co_return output;
}
