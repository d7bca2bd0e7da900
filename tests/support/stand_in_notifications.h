/*
 * Plays a notification server through one handler that gets the raw D-Bus messages, picks a reply
 * by member name and appends accepted notifications to a list the outer class owns. The
 * constructor does all the registering and cannot report failure, so a test has to check owned()
 * first. One instance at a time per process: the connection's name is fixed, so a second would
 * share the first's connection.
 */
#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <memory>

// The desktop's notification service, played on the session bus over a
// connection of its own: it owns org.freedesktop.Notifications while it
// lives, answers GetCapabilities (with or without "body-markup") and
// Notify (or refuses every Notify), and records each notification.
class StandInNotifications
{
public:
    struct Notification {
        QString app;
        uint replaces = 0;
        QString icon;
        QString summary;
        QString body;
        QVariantMap hints;
        int timeout = 0;
    };
    struct Options {
        bool readsMarkup = true;
        bool refuses = false;
    };

    explicit StandInNotifications(Options options)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(kConnection))),
          m_object(std::make_unique<Service>(options, m_received))
    {
        // The object goes up before the name, so a caller that finds the name also finds something
        // to answer it. A failed step skips the rest and leaves m_owned false.
        m_owned = m_bus.isConnected() && m_bus.registerVirtualObject(QString::fromLatin1(kPath), m_object.get())
            && m_bus.registerService(QString::fromLatin1(kName));
    }
    ~StandInNotifications()
    {
        // The name goes first, so that it stops leading callers here before the object is
        // withdrawn.
        m_bus.unregisterService(QString::fromLatin1(kName));
        m_bus.unregisterObject(QString::fromLatin1(kPath));
        QDBusConnection::disconnectFromBus(QString::fromLatin1(kConnection));
    }
    StandInNotifications(const StandInNotifications &) = delete;
    StandInNotifications &operator=(const StandInNotifications &) = delete;

    // It owns the name: the bus is there and nobody else had it.
    bool owned() const { return m_owned; }
    const QList<Notification> &received() const { return m_received; }

    // Whether anyone answers at the name (this stand-in, or a real server
    // that would spoil a test of the fallback).
    static bool anyoneThere()
    {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return false;
        const QString name = QString::fromLatin1(kName);
        // A server that is not running still counts when the bus can start it on demand, since a
        // call to the name could bring it up.
        return bus.interface()->isServiceRegistered(name).value()
            || bus.interface()->activatableServiceNames().value().contains(name);
    }

private:
    static constexpr const char *kName = "org.freedesktop.Notifications";
    static constexpr const char *kPath = "/org/freedesktop/Notifications";
    static constexpr const char *kConnection = "brontavia-stand-in-notifications";

    class Service : public QDBusVirtualObject
    {
    public:
        Service(Options options, QList<Notification> &received) : m_options(options), m_received(received) {}

        QString introspect(const QString &) const override { return {}; }

        bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
        {
            if (message.member() == u"GetCapabilities") {
                QStringList capabilities{QStringLiteral("body")};
                if (m_options.readsMarkup)
                    capabilities << QStringLiteral("body-markup");
                connection.send(message.createReply(capabilities));
                return true;
            }
            if (message.member() != u"Notify")
                return false;
            // Refusal comes before the argument check and the append, so refused calls leave
            // received() unchanged.
            if (m_options.refuses) {
                connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("not now")));
                return true;
            }
            const QVariantList a = message.arguments();
            if (a.size() != 8) {
                connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("eight arguments")));
                return true;
            }
            // Argument 5 is left out of the record. The hints arrive as a packed D-Bus map, which
            // qdbus_cast unpacks.
            m_received.append({a.at(0).toString(), a.at(1).toUInt(), a.at(2).toString(), a.at(3).toString(),
                               a.at(4).toString(), qdbus_cast<QVariantMap>(a.at(6)), a.at(7).toInt()});
            // Taken after the append, so the first id is 41 and the second 42; a replacement also
            // gets a fresh id.
            connection.send(message.createReply(QVariant::fromValue(uint(40 + m_received.size()))));
            return true;
        }

    private:
        Options m_options;
        QList<Notification> &m_received;
    };

    QDBusConnection m_bus;
    QList<Notification> m_received;
    // Declared after m_received, so the list its handler writes to is built before it and outlives
    // it.
    std::unique_ptr<Service> m_object;
    bool m_owned = false;
};
