#include "core/data_worker.h"

#include <QCoreApplication>
#include <QPointer>

namespace dataworker {

QThreadPool &pool()
{
    // The application owns it: its end waits for the work still under way
    // and ends the threads while the rest of the program is whole. A pool
    // left to the process's exit handlers is joined after Windows has begun
    // to take the process apart, and that join may never return. Without an
    // application (or after it) the pool is never destroyed; the process's
    // end takes its idle threads. Its threads end after 30 s without work.
    static QPointer<QThreadPool> workers;
    if (!workers) {
        workers = new QThreadPool(QCoreApplication::instance());
        workers->setMaxThreadCount(2);
    }
    return *workers;
}

} // namespace dataworker
