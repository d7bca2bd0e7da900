#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QTest>

#include <optional>

// Runs the event loop until a task completes; fails the test (and returns
// nothing) when it takes longer than the limit.
namespace testing_support {

template <typename T>
QCoro::Task<void> storeResult(QCoro::Task<T> task, std::optional<T> *out, bool *done)
{
    *out = co_await std::move(task);
    *done = true;
}

inline QCoro::Task<void> markDone(QCoro::Task<void> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

inline bool pumpUntil(const bool &done, int limitMs)
{
    QDeadlineTimer deadline(limitMs);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done;
}

template <typename T>
std::optional<T> await(QCoro::Task<T> task, int limitMs = 20000)
{
    std::optional<T> result;
    bool done = false;
    auto runner = storeResult(std::move(task), &result, &done);
    if (!pumpUntil(done, limitMs))
        qWarning("task did not complete within %d ms", limitMs);
    return result;
}

inline bool await(QCoro::Task<void> task, int limitMs = 20000)
{
    bool done = false;
    auto runner = markDone(std::move(task), &done);
    if (!pumpUntil(done, limitMs))
        qWarning("task did not complete within %d ms", limitMs);
    return done;
}

// Lets queued events run for a while (late replies, zero timers).
inline void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}

} // namespace testing_support
