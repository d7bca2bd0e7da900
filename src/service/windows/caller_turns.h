#pragma once

#include <cstddef>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// How many callers of the Windows service's pipe are served at once, as
// plain values (no Windows types), so the native suite checks them too.
//
// Every caller the service talks to at all (callerrules::mayCall) has a line
// of its own, told by its account, its session and whether it acts as an
// administrator (an administrator's elevated programs wait in a line of
// their own beside its window). Those it refuses share one line. A caller
// beyond its line's turns stays connected, unread, and is served as soon as
// one of its line is done: a window is never hung up on because others
// were first. Refused callers are told so within a second, and there are
// never so many of them at once that the user at the console and the
// administrators wait; more of them at once are hung up on, as they would
// only be told no.
namespace callerturns {

struct Line {
    bool mayCall = false;
    std::string account;
    unsigned long session = 0;
    bool administrator = false;
    bool operator==(const Line &) const = default;
};

// Served at once in each line of callers the service talks to, and waiting
// behind them; a line holds at most both (beyond that, its own flood).
inline constexpr std::size_t kAtOnce = 32;
inline constexpr std::size_t kWaiting = 64;
// Refused callers of every account together, told at once.
inline constexpr std::size_t kRefusedAtOnce = 8;

enum class Turn { now, waiting, never };

// Connection: what the platform keeps of a waiting caller (its pipe).
template <typename Connection>
class Turns
{
public:
    // A caller's turn: now (it holds one until next() gives it up), waiting
    // (next() hands it out later), or never (hang up on it).
    Turn take(const Line &line, const Connection &connection)
    {
        const std::lock_guard lock(m_lock);
        Queue &queue = queueOf(line);
        if (queue.serving < (line.mayCall ? kAtOnce : kRefusedAtOnce)) {
            ++queue.serving;
            ++m_serving;
            return Turn::now;
        }
        if (!line.mayCall || queue.waiting.size() >= kWaiting)
            return Turn::never;
        queue.waiting.push_back(connection);
        return Turn::waiting;
    }

    // The next waiting caller of line, whose turn it is now (the finished
    // caller's turn passes to it); nothing when none waits, and the turn is
    // given up.
    std::optional<Connection> next(const Line &line)
    {
        const std::lock_guard lock(m_lock);
        Queue &queue = queueOf(line);
        if (!queue.waiting.empty()) {
            Connection connection = queue.waiting.front();
            queue.waiting.pop_front();
            return connection;
        }
        --queue.serving;
        --m_serving;
        if (queue.serving == 0)
            m_queues.remove_if([&](const Queue &q) { return q.line == queue.line; });
        return std::nullopt;
    }

    // At the stop: every caller still waiting, to hang up on.
    std::vector<Connection> closeWaiting()
    {
        const std::lock_guard lock(m_lock);
        std::vector<Connection> connections;
        for (Queue &queue : m_queues) {
            connections.insert(connections.end(), queue.waiting.begin(), queue.waiting.end());
            queue.waiting.clear();
        }
        return connections;
    }

    std::size_t serving()
    {
        const std::lock_guard lock(m_lock);
        return m_serving;
    }

private:
    struct Queue {
        Line line;
        std::size_t serving = 0;
        std::deque<Connection> waiting;
    };
    Queue &queueOf(const Line &line)
    {
        const Line key = line.mayCall ? line : Line{};
        for (Queue &queue : m_queues) {
            if (queue.line == key)
                return queue;
        }
        m_queues.push_back({key, 0, {}});
        return m_queues.back();
    }

    std::mutex m_lock;
    std::list<Queue> m_queues;
    std::size_t m_serving = 0;
};

} // namespace callerturns
