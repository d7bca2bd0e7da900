#include "engines/linux/privileged_command.h"

#include <QCoro/QCoroProcess>
#include <QProcess>
#include <QStandardPaths>

#include <memory>
#include <unistd.h>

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

QCoro::Task<CommandOutcome> runCommand(QString program, QStringList arguments, QStringList environment,
                                       std::chrono::milliseconds limit)
{
    CommandOutcome outcome;
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &entry : std::as_const(environment))
            env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        process->setProcessEnvironment(env);
    }
    outcome.started = co_await qCoro(*process).start(program, arguments);
    if (!outcome.started) {
        outcome.output = process->errorString().toUtf8();
        co_return outcome;
    }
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

QCoro::Task<CommandOutcome> runAsRoot(QString program, QStringList arguments, QStringList environment,
                                      std::chrono::milliseconds limit)
{
    if (::geteuid() == 0)
        co_return co_await runCommand(program, arguments, environment, limit);

    const QString pkexec = findSystemProgram(QStringLiteral("pkexec"));
    if (pkexec.isEmpty()) {
        CommandOutcome missing;
        missing.output = "pkexec (polkit) is not installed; the tunnel needs root or polkit";
        co_return missing;
    }
    // pkexec clears the environment, so extra entries go through env(1).
    QStringList wrapped;
    if (!environment.isEmpty())
        wrapped << findSystemProgram(QStringLiteral("env")) << environment;
    wrapped << program << arguments;
    co_return co_await runCommand(pkexec, wrapped, {}, limit);
}
