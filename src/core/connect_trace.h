#pragma once

#include <functional>

// Where a connect's time goes. bench_tunnel --verbose sets a sink and reads
// each step as it is reached; without a sink every call returns at once.
// Steps that wait on the network name whom they waited for ("(agent)",
// "(service)"), so the rest is the client's own time.
namespace connecttrace {

using Sink = std::function<void(const char *step)>;

void setSink(Sink sink);
void mark(const char *step);

} // namespace connecttrace
