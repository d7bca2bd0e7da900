// A stand-in for polkit's authority on a private bus, for the tunnel
// service's tests: stand_in_polkit BUS_ADDRESS [--delay-file=PATH] UID...
// answers CheckAuthorization for a unix-process subject the way polkitd
// answers root: by whoever owns the subject's pid when it looks (polkitd
// takes the session from the pid as it is then, and does not hold the
// subject's uid against the process's), yes when that is one of the uids.
// With a delay file, it first waits as many milliseconds as the file says,
// as a slow polkitd would. Prints "ready" once it owns polkit's name.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QSet>
#include <QThread>

#include <cstdio>

namespace {

class Authority : public QDBusVirtualObject
{
public:
    Authority(QSet<int> allowed, QString delayFile) : m_allowed(std::move(allowed)), m_delayFile(std::move(delayFile)) {}

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() == u"GetAll") {
            connection.send(message.createReply(QVariant::fromValue(QVariantMap())));
            return true;
        }
        if (message.member() != u"CheckAuthorization" || message.arguments().isEmpty())
            return false;
        const QDBusArgument subject = message.arguments().at(0).value<QDBusArgument>();
        QString kind;
        QVariantMap details;
        subject.beginStructure();
        subject >> kind >> details;
        subject.endStructure();
        if (!m_delayFile.isEmpty()) {
            QFile delay(m_delayFile);
            if (delay.open(QIODevice::ReadOnly))
                QThread::msleep(delay.readAll().trimmed().toUInt());
        }
        const bool allowed = kind == u"unix-process" && m_allowed.contains(ownerOf(details.value(QStringLiteral("pid")).toUInt()));
        QDBusArgument result;
        result.beginStructure();
        result << allowed << false;
        result.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
        result.endMap();
        result.endStructure();
        connection.send(message.createReply(QVariant::fromValue(result)));
        return true;
    }

private:
    // The real uid of the process that has the pid now; -1 when none has.
    static int ownerOf(uint pid)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Uid:"))
                return line.mid(4).simplified().split(' ').value(0).toInt();
        return -1;
    }

    QSet<int> m_allowed;
    QString m_delayFile;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2)
        return 2;
    QSet<int> allowed;
    QString delayFile;
    for (const QString &argument : arguments.mid(2)) {
        if (argument.startsWith(QLatin1String("--delay-file=")))
            delayFile = argument.mid(13);
        else
            allowed.insert(argument.toInt());
    }
    QDBusConnection bus = QDBusConnection::connectToBus(arguments.at(1), QStringLiteral("polkit"));
    Authority authority(allowed, delayFile);
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), &authority)
        || !bus.registerService(QStringLiteral("org.freedesktop.PolicyKit1")))
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
