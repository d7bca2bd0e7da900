#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The desktop's notification service on Linux: org.freedesktop.Notifications
// on the session bus, asked without waiting. Each notification replaces the
// one before it, so "Reconnecting…" gives way to "Connection restored". The
// body is escaped for the servers that read markup in it (they say so in
// their capabilities), so a location's name is never taken for formatting
// or a link.
class FreedesktopNotifications : public QObject
{
    Q_OBJECT
public:
    // Within this, the service answers or counts as not there.
    static constexpr int kAnswerMs = 3000;

    explicit FreedesktopNotifications(QObject *parent = nullptr);

    // Sends it; refused() runs when the bus or the service cannot take it,
    // taken() when the service did.
    void send(const QString &title, const QString &body, bool warning, std::function<void()> taken,
              std::function<void()> refused);

private:
    void sendNow(const QString &title, const QString &body, bool warning, std::function<void()> taken,
                 std::function<void()> refused);

    std::optional<bool> m_readsMarkup; // unknown until the service is first asked
    uint m_lastId = 0;
};
