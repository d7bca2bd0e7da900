// Writes bursts of changes to a store until it is killed, printing
// "ack N" after the save of each burst has completed.
//   store_burst_writer <store file>
// With --once, writes one key, waits for its save, prints "saved" or
// "left alone: <why>" and ends.
//   store_burst_writer --once <store file>
#include "core/devlog.h"
#include "core/store.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include "support/memory_vault.h"

namespace {
QCoro::Task<void> writeBursts(Store *store)
{
    co_await store->open();
    // Continue from what the last (killed) run left, so values only grow.
    const Json previous = store->read(QStringLiteral("counter"));
    const int base = previous.is_number_integer() ? previous.get<int>() + 1 : 0;
    for (int round = 1; round <= 100000; ++round) {
        QCoro::Task<void> last;
        for (int i = 0; i < 20; ++i) {
            const int value = base + round * 100 + i;
            store->write(QStringLiteral("payload"), std::string(2000, char('a' + value % 26)) + std::to_string(value));
            last = store->write(QStringLiteral("counter"), value);
        }
        co_await std::move(last);
        std::printf("ack %d\n", base + round * 100 + 19);
        std::fflush(stdout);
    }
    QCoreApplication::quit();
}
QCoro::Task<void> writeOnce(Store *store)
{
    co_await store->open();
    co_await store->write(QStringLiteral("user_consent"), true);
    const QString why = store->fileLeftAlone();
    std::printf("%s\n", why.isEmpty() ? "saved" : qPrintable(QStringLiteral("left alone: ") + why));
    std::fflush(stdout);
    QCoreApplication::quit();
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool once = argc == 3 && qstrcmp(argv[1], "--once") == 0;
    if (argc < 2 || (argc == 3 && !once))
        return 2;
    devlog::setEchoToStderr(false);
    Store store(QString::fromLocal8Bit(argv[argc - 1]), std::make_shared<MemoryVault>());
    QTimer::singleShot(0, &app, [&store, once] { once ? writeOnce(&store) : writeBursts(&store); });
    return app.exec();
}
