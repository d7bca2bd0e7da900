// Waiting for a network reply: however the reply ends (once, twice, at the
// moment its time-out passes, or by being destroyed), the waiting request
// resumes exactly once and nothing reaches it afterwards.
#include "api/reply_finished.h"
#include "support/await.h"
#include "support/suite_main.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace std::chrono_literals;
using testing_support::settle;

namespace {

// A reply whose end the test decides.
class ScriptedReply : public QNetworkReply
{
public:
    ScriptedReply() { open(QIODevice::ReadOnly); }
    void end()
    {
        setFinished(true);
        emit finished();
    }
    void abort() override { end(); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

struct Outcome {
    int resumed = 0;
    bool finished = false;
};

QCoro::Task<void> waitFor(ScriptedReply *reply, std::chrono::milliseconds timeout, Outcome *out)
{
    out->finished = co_await ReplyFinished(reply, timeout);
    ++out->resumed;
}

enum class Ending { Once, Twice, AbortedFromHandler, AtTheTimeout, Destroyed, Never };

} // namespace

class TestReplyWait : public QObject
{
    Q_OBJECT
private slots:
    void resumesOnce_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("finished"); // 1 finished, 0 not, -1 either
        QTest::addRow("ends once") << int(Ending::Once) << 1000 << 1;
        QTest::addRow("ends once, no time-out") << int(Ending::Once) << -1 << 1;
        QTest::addRow("reports its end twice") << int(Ending::Twice) << 1000 << 1;
        QTest::addRow("aborted from its own progress handler") << int(Ending::AbortedFromHandler) << 1000 << 1;
        QTest::addRow("ends as the time-out passes") << int(Ending::AtTheTimeout) << 0 << -1;
        QTest::addRow("destroyed while waited for") << int(Ending::Destroyed) << -1 << 0;
        QTest::addRow("never ends") << int(Ending::Never) << 50 << 0;
    }

    void resumesOnce()
    {
        QFETCH(int, ending);
        QFETCH(int, timeoutMs);
        QFETCH(int, finished);

        auto *reply = new ScriptedReply;
        Outcome outcome;
        auto task = waitFor(reply, std::chrono::milliseconds(timeoutMs), &outcome);
        QCOMPARE(outcome.resumed, 0);

        switch (Ending(ending)) {
        case Ending::Once:
            reply->end();
            break;
        case Ending::Twice:
            reply->end();
            reply->end();
            break;
        case Ending::AbortedFromHandler:
            connect(reply, &QNetworkReply::downloadProgress, reply, [reply] { reply->abort(); });
            emit reply->downloadProgress(10, 20);
            reply->end();
            break;
        case Ending::AtTheTimeout:
            QTest::qSleep(5); // the time-out is due, and the end is queued beside it
            reply->end();
            break;
        case Ending::Destroyed:
            delete reply;
            reply = nullptr;
            break;
        case Ending::Never:
            break;
        }
        QTRY_COMPARE(outcome.resumed, 1);
        if (finished >= 0)
            QCOMPARE(outcome.finished, bool(finished));

        // Whatever is still queued for the finished wait goes nowhere.
        if (reply) {
            reply->end();
            reply->deleteLater();
        }
        settle(100);
        QCOMPARE(outcome.resumed, 1);
    }
};

BRONTAVIA_GUILESS_TEST_MAIN(TestReplyWait)
#include "tst_reply_wait.moc"
