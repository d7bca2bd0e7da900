#include "core/process_end.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <process.h>
#endif

namespace processend {

int finish(int code)
{
#ifdef _WIN32
    std::fflush(nullptr);
    _cexit(); // the exit handlers and the streams, without ending
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
#endif
    return code;
}

} // namespace processend
