// merovantv-tool piece-name from the command line: the names of the vectors, and usage errors.
#include "ToolRun.h"

#include <QTest>

// Runs the command-line tool's piece-name command as a user would and checks what comes back. Each
// row holds the arguments after the command, the expected exit status and the exact standard
// output. One slot runs them all: successful rows expect status 0 and a name followed by a
// newline, refused rows expect status 2, no output and a usage text on the error stream.
class TestPieceNameTool : public QObject {
    Q_OBJECT
private slots:
    void pieceName_data();
    void pieceName();
};

void TestPieceNameTool::pieceName_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    // The names expected here are those of the vectors in tst_piecenames.cpp, so a change to the
    // naming rules has to be made in both files.
    QTest::newRow("live mp4") << QStringList{"live", "--kind",         "mp4",   "--channel", "101", "--piece",
                                             "5000", "--random-start", "123456"}
                              << 0 << "4002n9coxoxrqoxp0jtox\n";
    QTest::newRow("live closed with skip")
        << QStringList{"live",       "--kind",         "closed",     "--channel", "103", "--piece",
                       "2147483647", "--random-start", "2147483647", "--skip",    "1000"}
        << 0 << "3zik0zju0u0wvtie0tjlsu0\n";
    QTest::newRow("live open, options in any order")
        << QStringList{"live", "--skip",    "5",   "--random-start", "1",   "--piece",
                       "1",    "--channel", "102", "--kind",         "open"}
        << 0 << "1000001d7d7g1d7d7d8dcd7\n";
    QTest::newRow("vod-mp4") << QStringList{"vod-mp4", "--file-number", "7001", "--start",
                                            "1500",    "--size",        "61000"}
                             << 0 << "zczhdtzdaefd50zc\n";
    QTest::newRow("vod-flv") << QStringList{"vod-flv", "--file-number", "7002", "--piece", "5"} << 0
                             << "9za4oha49z\n";
    QTest::newRow("unknown kind") << QStringList{"live", "--kind",         "x", "--channel", "1", "--piece",
                                                 "1",    "--random-start", "1"}
                                  << 2 << "";
    // The writer answers a negative number with an empty name. The tool must report an error
    // instead of printing an empty line with status 0.
    QTest::newRow("negative piece") << QStringList{"vod-flv", "--file-number", "1", "--piece", "-1"} << 2
                                    << "";
    // 2147483648 is one more than the largest int. It has to be refused, not wrapped to a negative
    // channel or cut short.
    QTest::newRow("channel past 32 bits")
        << QStringList{"live", "--kind",         "mp4", "--channel", "2147483648", "--piece",
                       "1",    "--random-start", "1"}
        << 2 << "";
    // The list ends right after --piece, so the parser must not read past the last argument.
    QTest::newRow("missing value") << QStringList{"vod-flv", "--file-number", "1", "--piece"} << 2 << "";
    // --size is left out; there is no default for it.
    QTest::newRow("missing option") << QStringList{"vod-mp4", "--file-number", "1", "--start", "0"} << 2
                                    << "";
    // Refused even though both values are valid, so neither one silently wins.
    QTest::newRow("option twice") << QStringList{"vod-flv", "--file-number", "1", "--file-number",
                                                 "2",       "--piece",       "1"}
                                  << 2 << "";
    QTest::newRow("unknown model") << QStringList{"vod-avi"} << 2 << "";
}

void TestPieceNameTool::pieceName() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    const ToolRun run = ToolRun::run(QStringList{"piece-name"} + arguments, 30000);
    // The status is compared first, so a failing run is reported as such before its output is
    // looked at.
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, output);
    // Looks only for the word usage, which leaves the rest of the message free to change.
    if (status != 0)
        QVERIFY(run.err.contains("usage"));
}

QTEST_APPLESS_MAIN(TestPieceNameTool)
#include "tst_piecenametool.moc"
