#pragma once

#include <QtGlobal>

#include <coroutine>
#include <utility>
#include <vector>

// Coroutines waiting for a counter to reach a value. They are resumed
// directly when it does, not through the event loop, so none is left
// suspended (and leaked) when the object that owns the counter goes away
// before the loop runs again.
class CounterWaiters
{
public:
    struct Awaiter {
        CounterWaiters &waiters;
        const quint64 &counter;
        quint64 target;

        bool await_ready() const noexcept { return counter >= target; }
        void await_suspend(std::coroutine_handle<> handle) { waiters.m_waiting.emplace_back(target, handle); }
        void await_resume() const noexcept {}
    };

    // co_await until(counter, n): goes on once counter >= n.
    Awaiter until(const quint64 &counter, quint64 target) { return {*this, counter, target}; }

    // Resumes, in the order they began to wait, those whose target is reached.
    void resumeReached(quint64 counter)
    {
        std::vector<std::coroutine_handle<>> ready;
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            if (it->first <= counter) {
                ready.push_back(it->second);
                it = m_waiting.erase(it);
            } else {
                ++it;
            }
        }
        for (std::coroutine_handle<> handle : ready)
            handle.resume();
    }

private:
    std::vector<std::pair<quint64, std::coroutine_handle<>>> m_waiting;
};
