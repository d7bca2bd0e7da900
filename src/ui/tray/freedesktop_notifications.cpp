/*
 * Sends a title and body to the session bus's notification service through two asynchronous calls:
 * GetCapabilities, to learn whether the body is read as markup, then Notify with the text prepared
 * to match. The first answer is kept in m_readsMarkup, so later sends go straight to Notify until
 * a refusal clears it. The id from each accepted Notify is kept in m_lastId and handed to the
 * next. How a send ends is told through one of the two callbacks, taken or refused.
 */
#include "ui/tray/freedesktop_notifications.h"

#include "core/devlog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// The name the desktop entry and the icons are installed under.
const QString kDesktopEntry = QStringLiteral("org.brontavia.Brontavia");

// The service's name doubles as its interface name, hence kService twice. The watcher belongs to
// parent, so if that object goes first the answer is dropped and neither callback runs.
QDBusPendingCallWatcher *ask(QDBusConnection &bus, const QString &method, const QVariantList &arguments, QObject *parent)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    message.setArguments(arguments);
    return new QDBusPendingCallWatcher(bus.asyncCall(message, FreedesktopNotifications::kAnswerMs), parent);
}
} // namespace

FreedesktopNotifications::FreedesktopNotifications(QObject *parent) : QObject(parent) {}

void FreedesktopNotifications::send(const QString &title, const QString &body, bool warning,
                                    std::function<void()> taken, std::function<void()> refused)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Here refused() runs before send() returns; the other outcomes come later, from the event
    // loop.
    if (!bus.isConnected()) {
        refused();
        return;
    }
    // Tests whether the answer is known, not what it is: a stored false also skips the question.
    if (m_readsMarkup) {
        sendNow(title, body, warning, std::move(taken), std::move(refused));
        return;
    }
    // First, whether the service reads markup in the body.
    QDBusPendingCallWatcher *watcher = ask(bus, QStringLiteral("GetCapabilities"), {}, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, title, body, warning, taken = std::move(taken), refused = std::move(refused)](QDBusPendingCallWatcher *call) {
                // Deferred, because the watcher is still emitting the signal that runs this.
                call->deleteLater();
                const QDBusPendingReply<QStringList> reply = *call;
                if (reply.isError()) {
                    devlog::write(lcUi(), QStringLiteral("No notification service: ") + reply.error().name());
                    refused();
                    return;
                }
                m_readsMarkup = reply.value().contains(QStringLiteral("body-markup"));
                sendNow(title, body, warning, taken, refused);
            });
}

void FreedesktopNotifications::sendNow(const QString &title, const QString &body, bool warning,
                                       std::function<void()> taken, std::function<void()> refused)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVariantMap hints;
    // The specification wants a byte here; a plain int would go over the bus as another type.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1))); // normal, for both kinds
    hints.insert(QStringLiteral("desktop-entry"), kDesktopEntry);
    hints.insert(QStringLiteral("category"), warning ? QStringLiteral("network.disconnected") : QStringLiteral("network"));
    // Order and types must match Notify's signature: application name, id to replace, icon,
    // summary, body, actions, hints, timeout. An id of 0 replaces nothing, and -1 leaves the
    // timeout to the server. Dereferencing m_readsMarkup relies on send() calling this only once
    // it is set.
    const QVariantList arguments{QStringLiteral("Brontavia"),
                                 m_lastId,
                                 kDesktopEntry,
                                 title,
                                 *m_readsMarkup ? body.toHtmlEscaped() : body,
                                 QStringList(),
                                 hints,
                                 -1};
    QDBusPendingCallWatcher *watcher = ask(bus, QStringLiteral("Notify"), arguments, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, taken = std::move(taken), refused = std::move(refused)](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusPendingReply<uint> reply = *call;
                if (reply.isError()) {
                    devlog::write(lcUi(), QStringLiteral("The notification service refused: ") + reply.error().name());
                    // Asked again next time: another service may be there then.
                    m_readsMarkup.reset();
                    refused();
                    return;
                }
                m_lastId = reply.value();
                taken();
            });
}
