#include "engines/linux/privileged_command.h"

#include <QCoro/QCoroProcess>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace {
constexpr qsizetype kOutputTail = 2000;
}

QString CommandOutcome::describe(const QString &what) const
{
    if (!started)
        return what + QStringLiteral(" could not be started: ") + QString::fromUtf8(output).trimmed();
    if (!finished)
        return what + QStringLiteral(" did not finish in time");
    QString text = what + QStringLiteral(" exited with code %1").arg(exitCode);
    const QString tail = QString::fromUtf8(output.right(kOutputTail)).trimmed();
    if (!tail.isEmpty())
        text += QStringLiteral(": ") + tail;
    return text;
}

QString findSystemProgram(const QString &name)
{
    static const QStringList folders{QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/local/bin"),
                                     QStringLiteral("/usr/sbin"),       QStringLiteral("/usr/bin"),
                                     QStringLiteral("/sbin"),           QStringLiteral("/bin")};
    return QStandardPaths::findExecutable(name, folders);
}

QCoro::Task<CommandOutcome> runCommand(QString program, QStringList arguments, QByteArray input,
                                       std::chrono::milliseconds limit)
{
    CommandOutcome outcome;
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    outcome.started = co_await qCoro(*process).start(program, arguments);
    if (!outcome.started) {
        outcome.output = process->errorString().toUtf8();
        co_return outcome;
    }
    if (!input.isEmpty())
        process->write(input);
    process->closeWriteChannel();
    outcome.finished = co_await qCoro(*process).waitForFinished(limit);
    if (!outcome.finished) {
        process->kill();
        process->waitForFinished(1000);
    }
    outcome.finished = outcome.finished && process->exitStatus() == QProcess::NormalExit;
    outcome.exitCode = process->exitCode();
    outcome.output = process->readAll();
    co_return outcome;
}
