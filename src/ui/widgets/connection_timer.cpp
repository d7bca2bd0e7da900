/*
 * Shows a running clock that is seeded once from the store. The first show starts a coroutine that
 * waits for the store and reads the connect time, and starts a one-second tick alongside it. Both
 * write m_elapsed: ticks add to it, and the loaded value replaces what they had counted so far.
 */
#include "ui/widgets/connection_timer.h"

#include "core/detached.h"
#include "core/devlog.h"
#include "core/json.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "models/connect_time.h"
#include "ui/theme.h"

#include <QPointer>

ConnectionTimer::ConnectionTimer(Store &store, QWidget *parent) : QLabel(parent), m_store(store)
{
    setFont(theme::poppins(12, QFont::Bold));
    setAlignment(Qt::AlignCenter);
    _timer.setInterval(1000);
    connect(&_timer, &QTimer::timeout, this, [this] {
        ++m_elapsed;
        redraw();
    });
    redraw();
}

void ConnectionTimer::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    // Show events come again whenever the label reappears; the flag keeps a later one from loading
    // the time a second time.
    if (m_started)
        return;
    m_started = true;
    detached(this, &ConnectionTimer::_loadStoredTime);
    _startTimer();
}

void ConnectionTimer::_startTimer()
{
    _timer.start();
}

QCoro::Task<void> ConnectionTimer::_loadStoredTime()
{
    // The label may be destroyed while the coroutine waits, so no member is touched after the wait
    // until self has been checked.
    QPointer<ConnectionTimer> self(this);
    Store &store = m_store;
    co_await store.waitUntilOpen();
    if (!self)
        co_return;
    const Json stored = store.read(QString(keys::connectTime));
    const QString text = stored.is_string() ? fromStd(stored.get<std::string>()) : QString();
    devlog::write(lcUi(), QStringLiteral("Time loaded from storage: ") + (stored.is_null() ? QStringLiteral("null") : text));
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime start = parseConnectTime(text).value_or(now);
    // A missing or unreadable time counts from now, which gives 0. A start 5 seconds in the future
    // gives -5, which is raised to 0.
    m_elapsed = qMax<qint64>(0, start.secsTo(now));
    redraw();
}

void ConnectionTimer::redraw()
{
    setText(elapsedText(std::chrono::seconds(m_elapsed)));
}
