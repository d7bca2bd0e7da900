#pragma once

#include <windows.h>

#include <string>

// "<call> failed with error <code>": how a failed Win32 call is told, in
// the window's log, the service's log and the installer's console alike.
// Ask at once, before another call replaces GetLastError()'s code.
inline std::string win32Failure(const std::string &call)
{
    return call + " failed with error " + std::to_string(GetLastError());
}
