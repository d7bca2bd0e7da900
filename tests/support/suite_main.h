#pragma once

#include "core/process_end.h"

#include <QCoreApplication>
#ifdef QT_WIDGETS_LIB
#include <QApplication>
#endif
#include <QTest>

// A suite's program. Its application and its test object are gone before
// the process ends, and on Windows it ends as the client does
// (core/process_end.h): a suite that passed never hangs in the runtime's
// unloading pass.
//   BRONTAVIA_SUITE_MAIN(runSuite)       runSuite(argc, argv) returns the code
//   BRONTAVIA_TEST_MAIN(TestClass)       in place of QTEST_MAIN
//   BRONTAVIA_GUILESS_TEST_MAIN(TestClass) in place of QTEST_GUILESS_MAIN
#define BRONTAVIA_SUITE_MAIN(runSuite)                                                                       \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        return processend::finish(runSuite(argc, argv));                                                     \
    }

namespace suitemain {

template <typename Suite, typename Application>
int run(int argc, char *argv[])
{
    Application app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    Suite suite;
    return QTest::qExec(&suite, argc, argv);
}

} // namespace suitemain

#ifdef QT_WIDGETS_LIB
#define BRONTAVIA_TEST_MAIN(Suite) BRONTAVIA_SUITE_MAIN((suitemain::run<Suite, QApplication>))
#endif
#define BRONTAVIA_GUILESS_TEST_MAIN(Suite) BRONTAVIA_SUITE_MAIN((suitemain::run<Suite, QCoreApplication>))
