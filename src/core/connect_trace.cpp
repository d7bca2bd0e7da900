/*
 * Passes each step to one process-wide sink; setting an empty sink turns tracing off.
 */
#include "core/connect_trace.h"

namespace connecttrace {
namespace {
Sink &sink()
{
    static Sink current;
    return current;
}
} // namespace

void setSink(Sink given)
{
    sink() = std::move(given);
}

void mark(const char *step)
{
    if (sink())
        sink()(step);
}

} // namespace connecttrace
