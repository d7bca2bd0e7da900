#include "core/release_memory.h"

#include <QThreadPool>
#include <QtGlobal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void interpretRegularExpressions()
{
    // Qt reads the variable once, when it compiles its first expression.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", "0");
}

void poolImageWorkOnOneThread()
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}
