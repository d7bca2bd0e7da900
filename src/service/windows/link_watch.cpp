/*
 * Runs a callback on a detached thread after addresses or interfaces change, and also after some
 * 30 seconds without a notice. The system's callbacks do no work themselves: they set one
 * auto-reset event, on which the thread waits.
 */
#include "service/windows/link_watch.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <thread>

namespace linkwatch {

namespace {

constexpr DWORD kSettleMs = 200;
constexpr DWORD kQuietCheckMs = 30000;

HANDLE g_notice = nullptr;

void WINAPI onAddress(void *, MIB_UNICASTIPADDRESS_ROW *, MIB_NOTIFICATION_TYPE) { SetEvent(g_notice); }
void WINAPI onInterface(void *, MIB_IPINTERFACE_ROW *, MIB_NOTIFICATION_TYPE) { SetEvent(g_notice); }

} // namespace

bool start(std::function<void()> changed)
{
    g_notice = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!g_notice)
        return false;
    HANDLE address = nullptr;
    HANDLE interfaces = nullptr;
    const bool told = NotifyUnicastIpAddressChange(AF_UNSPEC, onAddress, nullptr, FALSE, &address) == NO_ERROR
        && NotifyIpInterfaceChange(AF_UNSPEC, onInterface, nullptr, FALSE, &interfaces) == NO_ERROR;
    std::thread([changed = std::move(changed)] {
        for (;;) {
            // The result is not looked at, as a notice and a timeout both lead to changed(). The
            // pauses below stop at five, so a steady stream of notices delays it by about a second
            // at most.
            WaitForSingleObject(g_notice, kQuietCheckMs);
            // A burst (the interface, then each address) ends first.
            for (int pauses = 0; pauses < 5 && WaitForSingleObject(g_notice, kSettleMs) == WAIT_OBJECT_0; ++pauses) {
            }
            changed();
        }
    }).detach();
    return told;
}

} // namespace linkwatch
