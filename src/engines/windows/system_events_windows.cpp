// The wake from sleep as Windows announces it: the resume notification,
// asked for with a callback so that no window has to exist (the client may
// run in the tray alone). The network's changes from the IP helper: an
// address that comes or goes. (Qt's network information has no backend in
// a MinGW build.) The callbacks run on system threads; the news is queued
// to the UI thread.
#include "engines/system_events.h"

#include "core/devlog.h"

#include <QMetaObject>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

// powrprof's registration, which MinGW-w64's headers do not declare.
extern "C" {
typedef ULONG(CALLBACK *BrontaviaDeviceNotifyCallback)(PVOID context, ULONG type, PVOID setting);
struct BrontaviaDeviceNotifySubscribeParameters {
    BrontaviaDeviceNotifyCallback callback;
    PVOID context;
};
DWORD WINAPI PowerRegisterSuspendResumeNotification(DWORD flags, HANDLE recipient, PHPOWERNOTIFY registration);
DWORD WINAPI PowerUnregisterSuspendResumeNotification(HPOWERNOTIFY registration);
}

namespace {

constexpr DWORD kDeviceNotifyCallback = 2;

class ResumeEvents : public SystemEvents
{
public:
    ~ResumeEvents() override
    {
        // Unregistered before the object goes; a call already queued goes
        // with the object.
        if (m_registration)
            PowerUnregisterSuspendResumeNotification(m_registration);
        if (m_addressChanges)
            CancelMibChangeNotify2(m_addressChanges);
    }

private:
    void open() override
    {
        m_parameters.callback = &ResumeEvents::onPowerEvent;
        m_parameters.context = this;
        if (PowerRegisterSuspendResumeNotification(kDeviceNotifyCallback, &m_parameters, &m_registration)
            != ERROR_SUCCESS) {
            m_registration = nullptr;
            devlog::write(lcConnection(), QStringLiteral("No resume notification: a wake from sleep goes unnoticed"));
        }
        if (NotifyUnicastIpAddressChange(AF_UNSPEC, &ResumeEvents::onAddressChange, this, FALSE, &m_addressChanges)
            != NO_ERROR) {
            m_addressChanges = nullptr;
            devlog::write(lcConnection(), QStringLiteral("No address notification: network changes go unnoticed"));
        }
    }

    static ULONG CALLBACK onPowerEvent(PVOID context, ULONG type, PVOID)
    {
        if (type == PBT_APMRESUMEAUTOMATIC) {
            auto *events = static_cast<SystemEvents *>(context);
            QMetaObject::invokeMethod(events, [events] { emit events->wokeUp(); }, Qt::QueuedConnection);
        }
        return ERROR_SUCCESS;
    }

    static void WINAPI onAddressChange(PVOID context, PMIB_UNICASTIPADDRESS_ROW, MIB_NOTIFICATION_TYPE)
    {
        auto *events = static_cast<SystemEvents *>(context);
        QMetaObject::invokeMethod(events, [events] { emit events->networkChanged(); }, Qt::QueuedConnection);
    }

    BrontaviaDeviceNotifySubscribeParameters m_parameters{};
    HANDLE m_addressChanges = nullptr;
    HPOWERNOTIFY m_registration = nullptr;
};

} // namespace

std::unique_ptr<SystemEvents> SystemEvents::platform()
{
    return std::make_unique<ResumeEvents>();
}
