// A stand-in for polkit's authority on a private bus, for the tunnel
// service's tests: stand_in_polkit BUS_ADDRESS UID... answers
// CheckAuthorization with yes for a unix-process subject of one of the
// uids, no for anyone else. Prints "ready" once it owns polkit's name.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSet>

#include <cstdio>

namespace {

// Answers each call from the uid set alone and keeps no state between calls, so the same subject
// gets the same answer every time.
class Authority : public QDBusVirtualObject
{
public:
    explicit Authority(QSet<int> allowed) : m_allowed(std::move(allowed)) {}

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Replies with an empty property map, since a D-Bus proxy commonly loads an object's
        // properties before its first call.
        if (message.member() == u"GetAll") {
            connection.send(message.createReply(QVariant::fromValue(QVariantMap())));
            return true;
        }
        // Returning false leaves the message unhandled, and Qt then answers the caller with an
        // error.
        if (message.member() != u"CheckAuthorization" || message.arguments().isEmpty())
            return false;
        const QDBusArgument subject = message.arguments().at(0).value<QDBusArgument>();
        QString kind;
        QVariantMap details;
        subject.beginStructure();
        subject >> kind >> details;
        subject.endStructure();
        const bool allowed = kind == u"unix-process" && m_allowed.contains(details.value(QStringLiteral("uid")).toInt());
        QDBusArgument result;
        result.beginStructure();
        result << allowed << false;
        // The empty map is still written, because the reply's signature, (bba{ss}), includes it.
        result.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
        result.endMap();
        result.endStructure();
        connection.send(message.createReply(QVariant::fromValue(result)));
        return true;
    }

private:
    QSet<int> m_allowed;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2)
        return 2;
    QSet<int> allowed;
    // With no uids given the set stays empty and every check is answered no.
    for (const QString &uid : arguments.mid(2))
        allowed.insert(uid.toInt());
    QDBusConnection bus = QDBusConnection::connectToBus(arguments.at(1), QStringLiteral("polkit"));
    Authority authority(allowed);
    // The object comes before the name, so a caller that sees the name finds the object already
    // there.
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), &authority)
        || !bus.registerService(QStringLiteral("org.freedesktop.PolicyKit1")))
        return 1;
    std::puts("ready");
    // Piped output is buffered, so without the flush a waiting parent would not see the line.
    std::fflush(stdout);
    return app.exec();
}
