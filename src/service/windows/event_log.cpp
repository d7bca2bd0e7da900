/*
 * Reports a problem in two places, first on standard error and then as one error entry in the
 * Windows event log, so the text is printed even when no event source can be had.
 */
#include "service/windows/event_log.h"

#include "service/windows/service_folder.h"
#include "service/windows/service_install.h"

#include <windows.h>

#include <cstdio>

namespace eventlog {

void problem(const std::string &text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    HANDLE source = RegisterEventSourceW(nullptr, serviceinstall::kName);
    if (!source)
        return;
    const std::wstring wide = servicefolder::widen(text);
    const wchar_t *strings[] = {wide.c_str()};
    ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(source);
}

} // namespace eventlog
