/*
 * Makes the sentences and tables the command line prints, translated into the language in force
 * when each function is called. Status and location data come in as the JSON the client sent, and
 * its fixed English keys are mapped to translated words here. Missing or null values lead to a
 * left-out line, a dash or a shorter sentence instead of an error. The functions return text and
 * print nothing, which leaves the choice of stream and exit code to the caller.
 */
#include "app/command_line/command_text.h"

#include "models/connect_time.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QtCore/qcoreapplication.h>

// The context the translations list these texts under.
class CommandLine
{
    // The macro takes the class name as the translation context, so renaming the class would leave
    // the existing translations unfound.
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

namespace commandtext {

namespace {


QString text(const Json &object, const char *key)
{
    // value() throws on JSON that is not an object, hence the test first. A missing key, null or a
    // value of another type gives the empty string, which the callers treat as nothing to show.
    const Json value = object.is_object() ? object.value(key, Json()) : Json();
    return value.is_string() ? fromStd(value.get<std::string>()) : QString();
}

// Compares with the untranslated phase names, so the wording shown can change without touching the
// protocol. Two phases share "Connecting".
QString phaseText(const QString &phase)
{
    if (phase == QLatin1String("fetching") || phase == QLatin1String("starting"))
        return CommandLine::tr("Connecting");
    if (phase == QLatin1String("up"))
        return CommandLine::tr("Connected");
    if (phase == QLatin1String("lost"))
        return CommandLine::tr("Connection lost");
    if (phase == QLatin1String("reconnecting"))
        return CommandLine::tr("Reconnecting");
    if (phase == QLatin1String("switching"))
        return CommandLine::tr("Changing location");
    if (phase == QLatin1String("stopping"))
        return CommandLine::tr("Disconnecting");
    // Also the answer for an empty or unlisted phase.
    return CommandLine::tr("Disconnected");
}

QString killSwitchText(const QString &state)
{
    if (state == QLatin1String("on"))
        return CommandLine::tr("on");
    if (state == QLatin1String("off"))
        return CommandLine::tr("off");
    // Covers "unavailable" and a status without the key.
    return CommandLine::tr("not available on this system");
}

QString line(const QString &label, const QString &value)
{
    return label + QStringLiteral(": ") + value + u'\n';
}

} // namespace

QString help()
{
    // The limits and exit codes are written out in this text, so a change to the defaults in
    // Limits or to Exit has to be made here as well, and in the translations.
    return CommandLine::tr("Usage: brontavia [COMMAND]\n"
              "\n"
              "Without a command, opens the Brontavia window.\n"
              "\n"
              "Commands:\n"
              "  status [--json]       the connection: its state, location, host, since when, kill switch\n"
              "  connect [LOCATION]    connect, to the location of that name or id when one is given\n"
              "  disconnect            disconnect\n"
              "  locations [--json]    the locations, with their measured latency where known\n"
              "  --help                this help\n"
              "  --version             the version\n"
              "\n"
              "Each command asks the running Brontavia client; when none runs, one is started in the tray.\n"
              "A command waits at most 45 seconds for its answer, a connect 90 seconds.\n"
              "\n"
              "Exit codes:\n"
              "  0  done\n"
              "  1  the connect or the disconnect did not succeed\n"
              "  2  the command line is wrong\n"
              "  3  no client runs, and none could be started (no display)\n"
              "  4  nobody is signed in\n"
              "  5  no location of that name or id\n"
              "  6  no answer in time\n");
}

QString status(const Json &status)
{
    QString out = phaseText(text(status, "phase")) + u'\n';
    // The client sends null for a place, host or time it does not have, and the line is then left
    // out.
    if (const QString location = text(status, "location"); !location.isEmpty())
        out += line(CommandLine::tr("Location"), location);
    if (const QString host = text(status, "host"); !host.isEmpty())
        out += line(CommandLine::tr("Host"), host);
    if (const QString since = text(status, "since"); !since.isEmpty()) {
        const QDateTime start = QDateTime::fromString(since, Qt::ISODate);
        // A clock set back since the connect would give a negative span, which is shown as zero. A
        // start of 14:00:00+02:00 read at 12:10:00 UTC the same day gives 600 seconds.
        const qint64 elapsed = qMax<qint64>(0, start.secsTo(QDateTime::currentDateTime()));
        // Shown in the time zone of the terminal's system, whatever offset the client sent.
        out += line(CommandLine::tr("Since"), start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" (")
                                     + elapsedText(std::chrono::seconds(elapsed)) + u')');
    }
    out += line(CommandLine::tr("Kill switch"), killSwitchText(text(status, "killSwitch")));
    return out;
}

QString locations(const Json &locations)
{
    if (!locations.is_array() || locations.empty())
        return CommandLine::tr("No locations: the catalogue is empty.") + u'\n';
    // Starts at the width of the heading "ID" and grows to the longest id: with ids 7 and 1204 it
    // becomes 4, and the 7 gets three spaces before it.
    qsizetype idWidth = 2;
    for (const Json &location : locations)
        idWidth = qMax(idWidth, QString::number(location.value("id", 0LL)).size());
    QString out = CommandLine::tr("ID").rightJustified(idWidth) + QStringLiteral("  ") + CommandLine::tr("Latency").rightJustified(8)
        + QStringLiteral("  ") + CommandLine::tr("Location") + u'\n';
    for (const Json &location : locations) {
        const Json latency = location.value("latencyMs", Json());
        // Null, the client's mark for no measurement, is not an integer and prints as a dash.
        const QString measured = latency.is_number_integer() ? CommandLine::tr("%1 ms").arg(latency.get<qint64>()) : QStringLiteral("-");
        QStringList cities;
        for (const Json &city : location.value("cities", Json::array()))
            if (city.is_string() && !city.get<std::string>().empty())
                cities << fromStd(city.get<std::string>());
        QString name = text(location, "name");
        if (!cities.isEmpty())
            name += QStringLiteral(" (") + cities.join(QStringLiteral(", ")) + u')';
        // The name and its cities come last because their length varies; the columns before them
        // are padded to line up under the heading.
        out += QString::number(location.value("id", 0LL)).rightJustified(idWidth) + QStringLiteral("  ")
            + measured.rightJustified(8) + QStringLiteral("  ") + name + u'\n';
    }
    return out;
}

QString connected(const Json &status)
{
    // Both values are filled in by one arg() call, so a "%2" inside a location's name is not
    // itself replaced.
    return CommandLine::tr("Connected to %1 (%2).").arg(text(status, "location"), text(status, "host"));
}

QString disconnected(bool wasConnected)
{
    return wasConnected ? CommandLine::tr("Disconnected.") : CommandLine::tr("Not connected.");
}

QString connectFailed(const Json &status)
{
    // Taken from the status and not from the words typed, so it also names the place when connect
    // was given none.
    const QString location = text(status, "location");
    return location.isEmpty() ? CommandLine::tr("Could not connect.") : CommandLine::tr("Could not connect to %1.").arg(location);
}

QString disconnectFailed()
{
    return CommandLine::tr("Could not disconnect.");
}

QString notSignedIn()
{
    return CommandLine::tr("Nobody is signed in to Brontavia: open the window and sign in first.");
}

QString noSuchLocation(const QString &location)
{
    // Repeats the location as the user typed it.
    return CommandLine::tr("There is no location \"%1\": brontavia locations lists them.").arg(location);
}

QString noDisplay()
{
    return CommandLine::tr("Brontavia is not running, and it cannot start here: there is no display (DISPLAY or WAYLAND_DISPLAY).");
}

QString clientDidNotStart(int seconds, const QString &logFile)
{
    // tr() fills in %n and picks the plural form for that number; the path is put in afterwards,
    // so a percent sign in it is left as it is.
    return CommandLine::tr("Brontavia did not start within %n seconds; its log is %1.", nullptr, seconds).arg(logFile);
}

QString anotherUsersClient(const QString &address)
{
    return CommandLine::tr("A program of another user answers at %1: Brontavia cannot be reached.").arg(address);
}

QString noAnswer(int seconds)
{
    // Used both when the client reports a time-out and when no answer came from it at all.
    return CommandLine::tr("Brontavia did not finish within %n seconds.", nullptr, seconds);
}

QString unknownCommand(const QString &command)
{
    return CommandLine::tr("Unknown command \"%1\": brontavia --help lists the commands.").arg(command);
}

QString wrongArguments()
{
    return CommandLine::tr("Wrong arguments: brontavia --help shows how each command is written.");
}

} // namespace commandtext
