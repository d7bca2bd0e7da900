// Holds a batch oplock on a file until it is ended, as any user who may read
// the file can: a program that then opens the file to run it (CreateProcess)
// waits until the holder lets go. For the real-machine check of the tunnel
// service's time limits (docs/windows-checks.md).
//   oplock_hold PATH   prints "holding PATH" once the oplock is granted,
//                      "broken" when someone opens the file, and holds on
#include <windows.h>
#include <winioctl.h>

#include <cstdio>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: oplock_hold PATH\n");
        return 2;
    }
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open the file: error %lu\n", GetLastError());
        return 1;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD got = 0;
    if (DeviceIoControl(file, FSCTL_REQUEST_BATCH_OPLOCK, nullptr, 0, nullptr, 0, &got, &overlapped)
        || GetLastError() != ERROR_IO_PENDING) {
        std::fprintf(stderr, "no oplock granted: error %lu\n", GetLastError());
        return 1;
    }
    std::printf("holding %ls\n", argv[1]);
    std::fflush(stdout);
    WaitForSingleObject(overlapped.hEvent, INFINITE);
    // The break is never acknowledged: whoever opened the file waits.
    std::printf("broken\n");
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
