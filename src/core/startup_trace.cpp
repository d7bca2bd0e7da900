/*
 * Prints start-up steps to stderr with their elapsed milliseconds, but only when tracing is
 * switched on by the environment. Steps are marked directly or by an event filter that waits for a
 * widget's first paint.
 */
#include "core/startup_trace.h"

#include <QEvent>
#include <QObject>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace startuptrace {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point origin()
{
    // Fixed on first use; with an origin of 5000000000 ns, a mark at 5.25 s on the steady clock
    // prints 250.0.
    static const Clock::time_point start = [] {
        const char *given = std::getenv("BRONTAVIA_TRACE_ORIGIN_NS");
        if (given == nullptr || *given == '\0')
            return Clock::now();
        return Clock::time_point(std::chrono::nanoseconds(std::strtoll(given, nullptr, 10)));
    }();
    return start;
}

class FirstPaint : public QObject
{
public:
    FirstPaint(const char *step, QObject *parent) : QObject(parent), m_step(step) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            mark(m_step);
            watched->removeEventFilter(this);
            // Deletion is deferred because this object's own eventFilter is still running.
            deleteLater();
        }
        return false;
    }

private:
    // Only the pointer is kept, so the text must outlive the filter.
    const char *m_step;
};

} // namespace

bool enabled()
{
    static const bool on = std::getenv("BRONTAVIA_TRACE_STARTUP") != nullptr;
    return on;
}

void mark(const char *step)
{
    if (!enabled())
        return;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - origin()).count();
    std::fprintf(stderr, "startup %9.1f ms  %s\n", ms, step);
    std::fflush(stderr);
}

void watchFirstPaint(QObject *widget, const char *step)
{
    if (enabled())
        widget->installEventFilter(new FirstPaint(step, widget));
}

} // namespace startuptrace
