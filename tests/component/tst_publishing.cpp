// Publishing from the car against a real PostgreSQL server the test starts: the spool read back
// (and refused when damaged), the rows of a recording as the logger records them, a server that
// goes away and comes back in the middle of a run, rows sent twice, and --sync after a run that
// ended while the server was down. The rows the server holds are counted by SQL.
#include <QtTest>

#ifndef Q_OS_WIN
#include "catalog/RunIndex.h"
#include "record/RecordFormat.h"
#include "team/Connection.h"
#include "team/Publisher.h"
#include "team/Spool.h"
#include "team/SpoolSender.h"
#include "team/TeamStore.h"

#include "support/IsolatedConfig.h"
#include "support/PgTestServer.h"
#include "support/SimProcess.h"

#include <QProcess>

using namespace ignivex;
using namespace ignivex::team;

namespace {

const QByteArray kHead = "# ignivex log spool: 1\n# url: postgresql://a@b/c\n# id: R1\n"
                         "# recording: /x/run.csv\n# first row: 7\n";

// A recording of `rows` rows with an id of its own; its data lines.
QList<QByteArray> writeRecording(const QString& path, int rows, QByteArray* top, QString* id) {
    *id = record::newRunId();
    *top = "# recording: Ignivex Log 1.1\n# id: " + id->toUtf8() +
           "\n# port: Com1 (/dev/ttyUSB0)\n# firmware: IGX-2 V1.10\n# status: 0x01\n"
           "# map range: 1 (0 to 30)\n# rate: 10 per second\n"
           "# started: 2026-12-08T14:03:07.000+01:00\n"
           "time,elapsed_s,rpm,advance,map,battery_v,gpi3_v,gpi1,gpi2,gpi3,status,mark\n";
    const QDateTime start = QDateTime::fromString("2026-12-08T14:03:07.000+01:00", Qt::ISODateWithMs);
    QList<QByteArray> lines;
    for (int i = 0; i < rows; ++i)
        lines << start.addMSecs(100 * i).toString(Qt::ISODateWithMs).toUtf8() + ',' +
                     QByteArray::number(0.1 * i, 'f', 3) + ',' + QByteArray::number(900 + i) +
                     ".0,22.500,17.0,13.835,2.510,1,0,1,ok,";
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(*top + lines.join('\n') + '\n');
    return lines;
}

struct Run {
    QProcess app;
    QByteArray err;
    bool ends(int ms = 30000) {
        const bool done = app.waitForFinished(ms);
        err += app.readAllStandardError();
        return done && app.exitStatus() == QProcess::NormalExit;
    }
};

}  // namespace

class TestPublishing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void spoolReadBack_data();
    void spoolReadBack();
    void spoolKeepsWhatItIsGiven();
    void serverGoesAwayMidRun();
    void readOnlyRoleKeepsTheRows();
    void rowsSentTwiceAreKeptOnce();
    void publishedWhileRecording();
    void syncAfterARunWithoutTheServer();

private:
    void record(Run& run, const QString& file, const QString& url);
    // The rows the server holds of the run (each row once: the table's key is the row's number).
    qint64 rowsOnServer(const QString& id) {
        return server_.sql(QStringLiteral("SELECT count(*) FROM ignivex.run_rows JOIN "
                                          "ignivex.runs USING (run_key) WHERE id = '%1'")
                               .arg(id),
                           "tuning")
            .toLongLong();
    }
    bool wholeOnServer(const QString& id) {
        return server_.sql(QStringLiteral("SELECT whole FROM ignivex.runs WHERE id = '%1'").arg(id),
                           "tuning")
                   .trimmed() == "t";
    }
    QString url(const QString& user = "ana") const { return server_.url(user, "tuning"); }
    test::IsolatedConfig config_;
    PgTestServer server_;
};

void TestPublishing::initTestCase() {
    QVERIFY2(server_.setUp(), qPrintable(server_.error()));
    QVERIFY(!server_.sql("CREATE ROLE ignivex_writer; CREATE ROLE ignivex_reader").isNull());
    QVERIFY(!server_.sql("CREATE DATABASE tuning").isNull());
    QVERIFY(server_.addRole("ana", "IN ROLE ignivex_writer"));
    QVERIFY(server_.addRole("ben", "IN ROLE ignivex_reader"));
    QString why;
    QVERIFY2(TeamStore::open(url("ignivex_admin"), &why), qPrintable(why));
}

// What a spool's bytes read back as: its rows, or the reason it is refused.
void TestPublishing::spoolReadBack_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("got");  // "rows N" (the first waiting, a cut last row: "cut")
    QTest::newRow("whole") << kHead + "a,1\nb,2\n" << "rows 7 a,1|b,2";
    QTest::newRow("no row waits") << kHead << "rows 7 ";
    QTest::newRow("the last row cut short") << kHead + "a,1\nb," << "rows 7 a,1 cut";
    QTest::newRow("empty") << QByteArray() << "its first line is not";
    QTest::newRow("a recording") << QByteArray("time,rpm\n1,2\n") << "its first line is not";
    QTest::newRow("head cut short") << kHead.left(60) << "line 4 does not give its \"recording\"";
    QTest::newRow("no recording named")
        << QByteArray(kHead).replace("/x/run.csv", "") << "does not give its \"recording\"";
    QTest::newRow("first row a word") << QByteArray(kHead).replace(": 7", ": x") << "not a row number";
    QTest::newRow("first row negative") << QByteArray(kHead).replace(": 7", ": -1") << "not a row number";
    QTest::newRow("zeros after a power cut") << kHead + "a,1\n" + QByteArray(16, '\0') << "NUL bytes";
    QTest::newRow("an empty line among the rows") << kHead + "a,1\n\nb,2\n" << "line 7 is not a row";
    QTest::newRow("a # line among the rows") << kHead + "a,1\n# id: R2\n" << "line 7 is not a row";
}

void TestPublishing::spoolReadBack() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, got);
    QDir(config_.path()).mkpath("spools");  // out of the way of the library's folders
    const QString path = config_.path() + "/spools/read.csv.spool";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    QString why;
    const auto spool = readSpool(path, &why);
    if (!spool) {
        QVERIFY2(why.contains(got) && why.contains("damaged"), qPrintable(why));
        return;
    }
    QCOMPARE(spool->head.url + spool->head.runId + spool->head.recording, "postgresql://a@b/cR1/x/run.csv");
    QCOMPARE(QString("rows %1 %2%3")
                 .arg(spool->head.firstRow)
                 .arg(QString::fromUtf8(spool->lines.join('|')), spool->lastRowCut ? " cut" : ""),
             got);
}

// Written, added to and rewritten small, it reads back as it was given; rows alone, with no
// head, are never written.
void TestPublishing::spoolKeepsWhatItIsGiven() {
    const QString path = spoolPathFor(config_.path() + "/spools/keep.csv");
    QCOMPARE(path, config_.path() + "/spools/keep.csv.spool");
    QString why;
    QVERIFY(!appendToSpool(path, {"a"}, &why));
    QVERIFY2(why.contains("is gone"), qPrintable(why));
    const SpoolHead head{"postgresql://ana@car/t", "R9", "/r/keep.csv", 0};
    QVERIFY2(writeSpool(path, {head, {"a,1"}, false}, &why), qPrintable(why));
    QVERIFY2(appendToSpool(path, {"b,2", "c,3"}, &why), qPrintable(why));
    auto spool = readSpool(path, &why);
    QVERIFY2(spool, qPrintable(why));
    QCOMPARE(spool->lines, (QList<QByteArray>{"a,1", "b,2", "c,3"}));
    // A password given in the address is never written down: the password file gives it.
    QVERIFY(writeSpool(path, {{"postgresql://ana:secret@car/t", head.runId, head.recording, 3}, {}, false}, &why));
    spool = readSpool(path, &why);
    QVERIFY(spool && spool->lines.isEmpty() && spool->head.firstRow == 3);
    QCOMPARE(spool->head.url, "postgresql://ana@car/t");
}

// Rows handed over while the server is stopped wait in the spool and go when it is back: the
// server ends with every row of the file once.
void TestPublishing::serverGoesAwayMidRun() {
    const QString file = config_.path() + "/away.csv";
    QByteArray top;
    QString id;
    const QList<QByteArray> lines = writeRecording(file, 300, &top, &id);
    Publisher p(url(), file, {20, 50});
    QStringList said;
    connect(&p, &Publisher::said, this, [&](const QString& s) { said << s; });
    qint64 waiting = -1;
    bool whole = false;
    connect(&p, &Publisher::finished, this, [&](qint64 w, qint64, bool all, const QString&) {
        waiting = w;
        whole = all;
    });
    p.begin(top);
    p.take(0, lines.mid(0, 100));
    QTRY_COMPARE(rowsOnServer(id), 100);
    server_.stop();
    p.take(100, lines.mid(100, 100));
    QTRY_VERIFY(said.join('\n').contains("the server cannot be reached"));
    QVERIFY(said.last().contains("rows wait in " + QDir::toNativeSeparators(file) + ".spool"));
    QString why;
    QCOMPARE(readSpool(file + ".spool", &why)->lines.size(), 100);
    QVERIFY(server_.start());
    QTRY_VERIFY(said.last().contains("the server is back: 100 rows sent."));
    p.take(200, lines.mid(200));
    p.finish();
    QVERIFY(whole);
    QCOMPARE(waiting, 0);
    QCOMPARE(rowsOnServer(id), 300);
    QVERIFY(wholeOnServer(id));
    QVERIFY(!QFile::exists(file + ".spool"));
}

// Rows the server holds already are not sent again, whoever offers them; rows the spool lacks
// come from the recording.
void TestPublishing::rowsSentTwiceAreKeptOnce() {
    const QString file = config_.path() + "/twice.csv";
    QByteArray top;
    QString id;
    const QList<QByteArray> lines = writeRecording(file, 50, &top, &id);
    const QString spool = spoolPathFor(file);
    QString why;
    QVERIFY(writeSpool(spool, {{url(), id, file, 10}, lines.mid(10, 20), false}, &why));
    SpoolSent sent = sendSpool(spool);
    QVERIFY2(sent.result == SpoolSent::Result::Sent, qPrintable(sent.reason));
    QCOMPARE(sent.rows, 50);
    QVERIFY(writeSpool(spool, {{url(), id, file, 0}, lines, false}, &why));
    sent = sendSpool(spool);
    QCOMPARE(sent.rows, 0);
    QVERIFY(sent.result == SpoolSent::Result::Sent && !QFile::exists(spool));
    QCOMPARE(rowsOnServer(id), 50);
    QVERIFY(wholeOnServer(id));
}

// A role that may only read is told plainly, and the rows stay in the spool for later.
void TestPublishing::readOnlyRoleKeepsTheRows() {
    const QString file = config_.path() + "/reader.csv";
    QByteArray top;
    QString id;
    const QList<QByteArray> lines = writeRecording(file, 20, &top, &id);
    Publisher p(url("ben"), file, {20, 50});
    QStringList said;
    connect(&p, &Publisher::said, this, [&](const QString& s) { said << s; });
    p.begin(top);
    p.take(0, lines);
    QTRY_COMPARE(said.size(), 1);
    QVERIFY2(said[0].contains("refused the rows: The role ben may only read"), qPrintable(said[0]));
    QString why;
    QCOMPARE(readSpool(file + ".spool", &why)->lines, lines);
    QFile::remove(file + ".spool");
}

void TestPublishing::record(Run& run, const QString& file, const QString& url) {
    test::SimProcess sim(QStringLiteral(IGNIVEX_SIM), {"--link", "7"});
    QVERIFY(sim.ok());
    run.app.start(QStringLiteral(IGNIVEX_APP), {"--record", file, "--port", "7", "--rate", "20",
                                                "--duration", "2", "--publish", url});
    QVERIFY(run.ends());
}

void TestPublishing::publishedWhileRecording() {
    Run run;
    const QString file = config_.path() + "/live.csv";
    record(run, file, url());
    QVERIFY2(run.err.contains("Published " + file.toUtf8()), run.err.constData());
    QVERIFY2(run.app.exitCode() == 0, run.err.constData());
    const auto entry = catalog::indexFile(file).run;
    QVERIFY(entry && entry->rows > 10);
    QCOMPARE(rowsOnServer(entry->id), entry->rows);
    QVERIFY(wholeOnServer(entry->id));
    QVERIFY(!QFile::exists(file + ".spool"));
}

// A run that ended with the server down leaves its rows in the spool; --sync sends them once
// the server is back, and a damaged spool is named and left as it is.
void TestPublishing::syncAfterARunWithoutTheServer() {
    server_.stop();
    Run run;
    const QString file = config_.path() + "/later.csv";
    record(run, file, url());
    QCOMPARE(run.app.exitCode(), 0);
    QVERIFY2(run.err.contains("--sync once the server can be reached"), run.err.constData());
    QVERIFY(server_.start());
    QFile damaged(config_.path() + "/other.csv.spool");
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("time,rpm\n");
    damaged.close();
    QProcess sync;
    sync.start(QStringLiteral(IGNIVEX_APP), {"--sync"});
    QVERIFY(sync.waitForFinished(30000));
    const QString out = QString::fromUtf8(sync.readAllStandardOutput());
    const auto recorded = catalog::indexFile(file).run;
    QVERIFY(recorded);
    QVERIFY2(out.contains(QString("sent,%1,%2,%3,\n").arg(recorded->id, file).arg(recorded->rows)),
             qPrintable(out));
    QVERIFY2(out.contains(QString("waiting,,%1/other.csv,0,").arg(config_.path())) &&
                 out.contains("is damaged: its first line is not"),
             qPrintable(out));
    QCOMPARE(sync.exitCode(), 1);
    QCOMPARE(rowsOnServer(recorded->id), recorded->rows);
    QVERIFY(!QFile::exists(file + ".spool") && damaged.exists());
}

QTEST_GUILESS_MAIN(TestPublishing)
#else
// The test's server and the simulator are Linux's.
class TestPublishing : public QObject {
    Q_OBJECT
private slots:
    void skipped() { QSKIP("the test server runs on Linux"); }
};
QTEST_GUILESS_MAIN(TestPublishing)
#endif
#include "tst_publishing.moc"
