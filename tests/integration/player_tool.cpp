// merovantv-tool watch as the people who run the service use it: its usage errors, and a viewing that
// cannot start (no backend there) ends with exit status 1 and the error text in the report.
#include "ToolRun.h"

#include <QTest>

class TestPlayerTool : public QObject {
    Q_OBJECT
private slots:
    void usageErrors_data();
    void usageErrors();
    void noBackendReportsTheError();
};

// From "two codes" on, each row takes the accepted form "watch canal 101" and spoils one thing in
// it, so a failing row points at one check of the arguments.
void TestPlayerTool::usageErrors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no kind") << QStringList{"watch"};
    QTest::newRow("unknown kind") << QStringList{"watch", "filme", "101"};
    QTest::newRow("no code") << QStringList{"watch", "canal"};
    QTest::newRow("two codes") << QStringList{"watch", "canal", "101", "102"};
    QTest::newRow("seconds not a number") << QStringList{"watch", "canal", "101", "--seconds", "x"};
    QTest::newRow("seconds zero") << QStringList{"watch", "canal", "101", "--seconds", "0"};
    QTest::newRow("option without value") << QStringList{"watch", "canal", "101", "--backend"};
    QTest::newRow("unknown option") << QStringList{"watch", "canal", "101", "--format", "1"};
}

void TestPlayerTool::usageErrors() {
    QFETCH(QStringList, args);
    const ToolRun run = ToolRun::run(args);
    // Status 2 is for a command line that was refused; a viewing that was tried and failed gives
    // 1, as the next test expects.
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("watch canal CODE"), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

void TestPlayerTool::noBackendReportsTheError() {
    // Port 1 on loopback: nothing listens there.
    const ToolRun run = ToolRun::run({"watch", "canal", "101", "--backend",
                                      "http://127.0.0.1:1/sistema/backend", "--seconds", "3", "--report"});
    QCOMPARE(run.status, 1);
    const QStringList lines = run.lines();
    QStringList names;
    for (const QString& line : lines)
        names << line.section(QStringLiteral(": "), 0, 0);
    // The whole list is compared in order because the checks below pick lines by index: 8 is
    // peak_rss_kb, 12 is status and 13 is phase. A field added in the middle moves those numbers
    // too.
    QCOMPARE(names, (QStringList{"join_ms", "floor_ms", "frames", "stalls", "rebuffer_ms", "reconnects",
                                 "switches", "keepalives", "peak_rss_kb", "loop_held_ms", "piece_requests",
                                 "piece_requests_by_server", "status", "phase", "join_steps"}));
    // -1 stands for a join that did not happen, which keeps it apart from a join in 0 ms.
    QCOMPARE(lines.first(), QStringLiteral("join_ms: -1"));
    const QString status = lines.at(12);
    // "status: " is 8 characters long, so a size above 8 means that some text follows it.
    QVERIFY2(!status.endsWith(": playing") && status.size() > 8, qPrintable(status));
    QCOMPARE(lines.at(13), QStringLiteral("phase: Failed"));
    QVERIFY(lines.at(8).section(": ", 1).toLongLong() > 0);
}

QTEST_GUILESS_MAIN(TestPlayerTool)
#include "player_tool.moc"
