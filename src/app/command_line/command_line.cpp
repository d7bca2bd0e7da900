/*
 * Turns the words after the program's name into one request to the running client, prints the
 * answer and returns the exit code. run() parses first, so a wrong command line contacts nobody.
 * ask() then sends the request over the local socket, and a failed connection leads to
 * startClient() and a second ask(). report() maps the answer to a sentence and a code, with
 * results on stdout and complaints on stderr, so that JSON output can be piped. The socket calls
 * block with time limits and need no event loop.
 */
#include "app/command_line/command_line.h"

#include "app/app_paths.h"
#include "app/command_line/command_protocol.h"
#include "app/command_line/command_text.h"
#include "app/display_check.h"
#include "app/single_instance.h"
#include "core/devlog.h"
#include "core/instance_address.h"
#include "core/login_start.h"
#include "ui/language.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <optional>

using namespace std::chrono_literals;

namespace commandline {

namespace {

struct Command {
    QString name;
    // Empty when none was given; the client then takes its selected place.
    QString location;
    bool json = false;
};

// The command the arguments ask for; nothing when they are wrong (the
// sentence that says so is printed).
std::optional<Command> parse(const QStringList &arguments)
{
    Command command{arguments.value(0), {}, false};
    const QStringList rest = arguments.mid(1);
    const bool takesJson = command.name == commandprotocol::kStatus || command.name == commandprotocol::kLocations;
    // Accepts nothing or exactly one --json. With "status x" no later branch matches the name
    // either, so the function ends at nullopt.
    if (takesJson && (rest.isEmpty() || rest == QStringList{QStringLiteral("--json")})) {
        command.json = !rest.isEmpty();
        return command;
    }
    if (command.name == commandprotocol::kDisconnect && rest.isEmpty())
        return command;
    // A location is a single argument, so a name with a space has to be quoted in the shell.
    // value(0) is empty for a bare connect, which passes; "connect --json" is refused rather than
    // taken as a place.
    if (command.name == commandprotocol::kConnect && rest.size() <= 1
        && !rest.value(0).startsWith(QStringLiteral("--"))) {
        command.location = rest.value(0);
        return command;
    }
    return std::nullopt;
}

void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Some texts already end their last line and others do not; this gives both one line end.
    if (!text.endsWith(u'\n'))
        std::fputc('\n', stream);
    std::fflush(stream);
}

int seconds(std::chrono::milliseconds limit)
{
    // Cuts off fractions: 45000 ms gives 45, 1900 ms gives 1.
    return int(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
}

// One request to the running client and its one answer.
struct Reply {
    enum class Kind { answered, noClient, otherUser, noAnswer } kind;
    Json answer;
};

Reply ask(const QString &address, const Json &request, std::chrono::milliseconds limit)
{
    QLocalSocket socket;
    socket.connectToServer(address);
    // This second for connecting is not part of limit, whose clock starts once the request is
    // written.
    if (!socket.waitForConnected(1000))
        return {Reply::Kind::noClient, {}};
    // Tested before anything is written, so a program of another user does not receive the
    // request.
    if (!instanceaddress::peerIsThisUser(socket))
        return {Reply::Kind::otherUser, {}};
    socket.write(QByteArrayLiteral("command ") + dumpJson(request).toUtf8() + '\n');
    QDeadlineTimer deadline(limit);
    QByteArray line;
    // The line end marks a complete answer, which may arrive in several pieces.
    while (!line.endsWith('\n')) {
        // Bytes already buffered are read without waiting, since waitForReadyRead() waits for new
        // ones. The minimum of 1 ms keeps the time from being negative, which Qt takes as no
        // limit. A closed connection also ends the loop here.
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        line += socket.readAll();
        if (deadline.hasExpired())
            break;
    }
    // Reached after a break too: an empty or cut-off line does not parse and becomes noAnswer,
    // while a whole line read at the last moment still counts.
    const std::optional<Json> answer = parseJson(line.trimmed());
    if (!answer || !answer->is_object())
        return {Reply::Kind::noAnswer, {}};
    return {Reply::Kind::answered, *answer};
}

bool answers(const QString &address)
{
    // Shows just that something listens, whoever owns it; the ask() that follows checks the user.
    QLocalSocket socket;
    socket.connectToServer(address);
    return socket.waitForConnected(1000);
}

// Starts the window in the tray and waits until it listens. One command
// line at a time starts it: a second one waiting meanwhile finds it there.
bool startClient(const QString &address, const QString &program, std::chrono::milliseconds limit)
{
    // The lock file cannot be created in a folder that does not exist, as on a first start.
    QDir().mkpath(AppPaths::dataDir());
    QLockFile starting(QDir(AppPaths::dataDir()).filePath(QStringLiteral("command-line-start.lock")));
    if (!starting.tryLock(int(limit.count())))
        return false;
    // Asked again under the lock, because the previous holder may have started the client
    // meanwhile. The lock is released when the function returns.
    if (answers(address))
        return true;
    QProcess client;
    client.setProgram(program);
    client.setArguments({QString(loginstart::kInTrayArgument)});
    // The detached client outlives this process. With inherited streams it would hold the caller's
    // pipe open, and a reader of that pipe would not see its end.
    client.setStandardInputFile(QProcess::nullDevice());
    client.setStandardOutputFile(QProcess::nullDevice());
    client.setStandardErrorFile(QProcess::nullDevice());
    if (!client.startDetached())
        return false;
    QDeadlineTimer deadline(limit);
    while (!deadline.hasExpired()) {
        if (answers(address))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// The sentence and exit code of an answer.
int report(const Command &command, const Json &answer, std::chrono::milliseconds limit)
{
    const Json status = answer.value("status", Json::object());
    if (!answer.value("ok", false)) {
        const std::string error = answer.value("error", "");
        const Json detail = answer.value("detail", Json());
        const auto withDetail = [&](const QString &sentence) {
            print(stderr, detail.is_string() ? sentence + u' ' + fromStd(detail.get<std::string>()) : sentence);
        };
        // Comparing through data() needs a terminating zero, which these constants have because
        // they are made from string literals.
        if (error == commandprotocol::kNotSignedIn.data()) {
            print(stderr, commandtext::notSignedIn());
            return int(Exit::notSignedIn);
        }
        if (error == commandprotocol::kNoSuchLocation.data()) {
            print(stderr, commandtext::noSuchLocation(command.location));
            return int(Exit::noSuchLocation);
        }
        if (error == commandprotocol::kTimedOut.data()) {
            withDetail(commandtext::noAnswer(seconds(limit)));
            return int(Exit::timedOut);
        }
        // Error names not handled above end here with exit code 1.
        withDetail(command.name == commandprotocol::kConnect ? commandtext::connectFailed(status)
                                                              : commandtext::disconnectFailed());
        return int(Exit::failed);
    }
    // JSON output is the bare status or list, without the "ok" and "language" around it, indented
    // by two spaces.
    if (command.name == commandprotocol::kStatus)
        print(stdout, command.json ? fromStd(status.dump(2)) : commandtext::status(status));
    else if (command.name == commandprotocol::kLocations) {
        const Json list = answer.value("locations", Json::array());
        print(stdout, command.json ? fromStd(list.dump(2)) : commandtext::locations(list));
    } else if (command.name == commandprotocol::kConnect)
        print(stdout, commandtext::connected(status));
    else
        print(stdout, commandtext::disconnected(answer.value("was", "") == std::string("connected")));
    return int(Exit::done);
}

} // namespace

bool isCommand(const QStringList &arguments)
{
    // Options are the window's (Qt's own, --in-tray); a word is a command,
    // known or not.
    const QString first = arguments.value(0);
    return (!first.isEmpty() && !first.startsWith(u'-')) || first == QLatin1String("--help")
        || first == QLatin1String("-h");
}

int run(const QStringList &arguments, const QString &clientProgram, const Limits &limits)
{
    // A terminal sees the command's answer alone; the developer log is the
    // window's.
    devlog::setEchoToStderr(false);
    // Until the client says which language the user chose: the system's.
    language::apply(QString());
    const QString first = arguments.value(0);
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help")) {
        print(stdout, commandtext::help());
        return int(Exit::done);
    }
    const std::optional<Command> command = parse(arguments);
    if (!command) {
        // Chooses the sentence: "status x" has a known name and wrong arguments, while a misspelt
        // name is an unknown command.
        const QStringList known = {QString(commandprotocol::kStatus), QString(commandprotocol::kConnect),
                                   QString(commandprotocol::kDisconnect), QString(commandprotocol::kLocations)};
        print(stderr, known.contains(first) ? commandtext::wrongArguments() : commandtext::unknownCommand(first));
        return int(Exit::usage);
    }
    Json request{{"command", toStd(command->name)}};
    if (!command->location.isEmpty())
        request["location"] = toStd(command->location);
    // By default the client gives up waiting for its start-up after 40 seconds, within the 45
    // here, so its own refusal can still arrive for a status or locations request.
    const std::chrono::milliseconds limit = command->name == commandprotocol::kConnect ? limits.connect : limits.answer;

    const QString address = SingleInstance::defaultName();
    Reply reply = ask(address, request, limit);
    // noAnswer is not retried, since the client may already have acted on the request.
    if (reply.kind == Reply::Kind::noClient) {
        if (!hasADisplay()) {
            print(stderr, commandtext::noDisplay());
            return int(Exit::noClient);
        }
        if (!startClient(address, clientProgram, limits.clientStart)) {
            print(stderr, commandtext::clientDidNotStart(seconds(limits.clientStart), AppPaths::logFile()));
            return int(Exit::noClient);
        }
        reply = ask(address, request, limit);
    }
    if (reply.kind == Reply::Kind::answered) {
        const Json spoken = reply.answer.value("language", Json());
        // Has to come before report(), because the sentences are translated at the moment they are
        // made.
        if (spoken.is_string())
            language::apply(fromStd(spoken.get<std::string>()));
        return report(*command, reply.answer, limit);
    }
    if (reply.kind == Reply::Kind::otherUser) {
        print(stderr, commandtext::anotherUsersClient(address));
        return int(Exit::noClient);
    }
    // The started client listened, yet the second connection to it failed.
    if (reply.kind == Reply::Kind::noClient) {
        print(stderr, commandtext::clientDidNotStart(seconds(limits.clientStart), AppPaths::logFile()));
        return int(Exit::noClient);
    }
    print(stderr, commandtext::noAnswer(seconds(limit)));
    return int(Exit::timedOut);
}

} // namespace commandline
