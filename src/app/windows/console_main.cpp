// brontavia.com: the command line of the Windows client. A console program
// beside brontavia.exe, which a console finds first when "brontavia" is
// typed (.COM comes before .EXE): the console waits for it and sees its
// output and its exit code. Anything but a command starts the window.
#include "app/command_line/command_line.h"
#include "core/process_end.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace {

int runConsole(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Brontavia"));
    QCoreApplication app(argc, argv);
    const QString window = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("brontavia.exe"));
    const QStringList arguments = app.arguments().mid(1);
    if (commandline::isCommand(arguments))
        return commandline::run(arguments, window);
    return QProcess::startDetached(window, arguments) ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    return processend::finish(runConsole(argc, argv));
}
