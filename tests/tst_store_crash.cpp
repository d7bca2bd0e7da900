// A process killed at any moment while saving (SIGKILL, TerminateProcess) leaves a store
// that reads back whole and holds at least the last acknowledged state.
#include "core/json.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

class TestStoreCrash : public QObject
{
    Q_OBJECT
private slots:
    void killDuringBurstsNeverTearsTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("store.json");
        int lastAckOverall = 0;
        for (int round = 0; round < 25; ++round) {
            QProcess writer;
            writer.start(QStringLiteral(STORE_BURST_WRITER), {path});
            QVERIFY(writer.waitForStarted());
            // Let it run for a random while, then kill it mid-burst. Every
            // other round counts that while from its first acknowledged
            // save, so that a slow start (sanitizers, a busy machine)
            // cannot leave every round killed before it.
            QByteArray output;
            if (round % 2 == 1) {
                QDeadlineTimer firstAck(10000);
                while (!output.contains("ack ") && !firstAck.hasExpired()) {
                    writer.waitForReadyRead(50);
                    output += writer.readAllStandardOutput();
                }
            }
            QTest::qWait(20 + int(QRandomGenerator::global()->bounded(150)));
            writer.kill(); // SIGKILL on Linux, TerminateProcess on Windows
            QVERIFY(writer.waitForFinished(5000));
            output += writer.readAllStandardOutput();

            int lastAck = -1;
            for (const QByteArray &line : output.split('\n')) {
                if (line.startsWith("ack "))
                    lastAck = line.mid(4).toInt();
            }
            QFile file(path);
            if (lastAck < 0 && !file.exists())
                continue; // killed before the first save
            QVERIFY(file.open(QIODevice::ReadOnly));
            const std::optional<Json> doc = parseJson(file.readAll());
            QVERIFY2(doc && doc->is_object(), "store file is torn");
            const int counter = doc->value("counter", -1);
            QVERIFY2(counter >= lastAck, qPrintable(QString("counter %1 < ack %2").arg(counter).arg(lastAck)));
            lastAckOverall = qMax(lastAckOverall, lastAck);
        }
        QVERIFY(lastAckOverall > 0);
    }
};

QTEST_GUILESS_MAIN(TestStoreCrash)
#include "tst_store_crash.moc"
