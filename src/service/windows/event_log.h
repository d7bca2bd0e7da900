#pragma once

#include <string>

// The Windows event log (Application, source BrontaviaTunnel): where the
// service says why it would not start, when its own folder may not be
// usable. Also written to standard error for the installer's console.
namespace eventlog {

void problem(const std::string &text);

} // namespace eventlog
