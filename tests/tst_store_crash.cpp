// A process killed at any moment while saving (SIGKILL, TerminateProcess) leaves a store
// that reads back whole and holds at least the last acknowledged state.
#include "core/json.h"
#include "support/suite_main.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

class TestStoreCrash : public QObject
{
    Q_OBJECT
private slots:
#ifndef Q_OS_WIN
    // A store file its user may write but not read is never saved over:
    // the store runs in memory and says why.
    void unreadableFileIsNeverSavedOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("store.json");
        const QByteArray kept = "{\"token\":\"the user's own\",\"favoriteServers\":\"[1,2]\"}";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kept);
        file.close();
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));

        // Root reads anything: the writer then runs as nobody, who owns the files.
        QString program = QStringLiteral(STORE_BURST_WRITER);
        QStringList arguments{"--once", path};
        if (::geteuid() == 0) {
            for (const QString &owned : {dir.path(), path})
                QCOMPARE(::chown(QFile::encodeName(owned).constData(), 65534, 65534), 0);
            arguments = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + arguments;
            program = QStringLiteral("setpriv");
        }
        QProcess writer;
        writer.start(program, arguments);
        QVERIFY(writer.waitForFinished(20000));
        const QByteArray said = writer.readAllStandardOutput().trimmed();
        QVERIFY2(said.startsWith("left alone: the settings file could not be read"), said.constData());

        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), kept);
    }
#endif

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

BRONTAVIA_GUILESS_TEST_MAIN(TestStoreCrash)
#include "tst_store_crash.moc"
