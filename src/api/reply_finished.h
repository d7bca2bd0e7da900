#pragma once

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>

// `co_await ReplyFinished(reply, timeout)`: true when the reply finished,
// false when the time-out (negative: none) passed first or the reply was
// destroyed. The waiting coroutine is resumed exactly once.
//
// QCoro's own wait resumes through one queued call per `finished` into the
// awaiter itself. A reply aborted from its progress handler can report its
// end twice, and an end can be queued just as the time-out fires; the
// second call then lands in an awaiter that no longer exists. Here every
// wake-up goes through a shared flag, and the time-out belongs to this wait.
class ReplyFinished
{
public:
    ReplyFinished(QNetworkReply *reply, std::chrono::milliseconds timeout) : m_reply(reply), m_timeout(timeout) {}

    bool await_ready() const noexcept { return !m_reply || m_reply->isFinished(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_wake = std::make_shared<Wake>();
        m_wake->waiting = waiting;
        const auto wake = [state = m_wake](bool finished) {
            if (!state->waiting)
                return; // already resumed
            state->finished = finished;
            std::exchange(state->waiting, {}).resume();
        };
        // Queued, so the coroutine never runs on inside the reply's own
        // emission; the reply is the context, so nothing arrives after it is gone.
        QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [wake] { wake(true); }, Qt::QueuedConnection);
        m_guard = std::make_unique<QObject>();
        QObject::connect(m_reply, &QObject::destroyed, m_guard.get(), [wake] { wake(false); }, Qt::QueuedConnection);
        if (m_timeout.count() >= 0)
            QTimer::singleShot(m_timeout, m_guard.get(), [wake] { wake(false); });
    }

    bool await_resume() const noexcept
    {
        if (m_wake)
            return m_wake->finished;
        return m_reply && m_reply->isFinished();
    }

private:
    struct Wake {
        std::coroutine_handle<> waiting;
        bool finished = false;
    };

    QPointer<QNetworkReply> m_reply;
    std::chrono::milliseconds m_timeout;
    std::shared_ptr<Wake> m_wake;
    // Context of the wake-ups that are not the reply's: the time-out and
    // the reply's destruction stop reaching anyone when this wait is gone.
    std::unique_ptr<QObject> m_guard;
};
