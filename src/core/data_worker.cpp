#include "core/data_worker.h"

namespace dataworker {

QThreadPool &pool()
{
    // Destroyed at exit, after the work still under way has ended. Its
    // threads end after 30 s without work.
    static QThreadPool workers;
    static const bool sized = [] {
        workers.setMaxThreadCount(2);
        return true;
    }();
    Q_UNUSED(sized);
    return workers;
}

} // namespace dataworker
