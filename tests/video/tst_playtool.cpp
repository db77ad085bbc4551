// merovantv-tool play, black-box: a 10-second 25 fps stream played headless reports its notifications
// in order and 250 frames; bad arguments and bad files end with the documented exit status.
#include "ToolRun.h"
#include "VideoTestMedia.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
using Run = ToolRun;
Run runTool(const QStringList& args) {
    return ToolRun::run(args);
}

// Returns the text behind the first line that starts with the key, a colon and a space. A missing
// key gives an empty string, which makes the comparison in the test fail.
QString value(const Run& run, const QString& key) {
    for (const QString& line : run.lines())
        if (line.startsWith(key + QStringLiteral(": ")))
            return line.mid(key.size() + 2);
    return {};
}

// Keeps the order of the output. 14 is the length of the prefix, including its colon and space.
QStringList notifications(const Run& run) {
    QStringList names;
    for (const QString& line : run.lines())
        if (line.startsWith(QStringLiteral("notification: ")))
            names << line.mid(14);
    return names;
}
} // namespace

class TestPlayTool : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Replaces a file of the same name. A short write ends the whole program, since a truncated
    // input would make the results meaningless. The QFile is closed when the function returns, so
    // the bytes are written out before the tool opens the path.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    // An empty chunk leaves out --chunk, so the tool uses its own default.
    void tenSecondsAt25FpsGive250Frames_data() {
        QTest::addColumn<QString>("chunk");
        QTest::newRow("default chunks") << QString();
        QTest::newRow("1000-byte chunks") << QStringLiteral("1000");
    }
    void tenSecondsAt25FpsGive250Frames() {
        QFETCH(QString, chunk);
        const QString path = writeFile("stream.flv", videotest::flv(videotest::options(10, true, true)));
        QStringList args{"play", "--headless", "--report"};
        if (!chunk.isEmpty())
            args << "--chunk" << chunk;
        const Run run = runTool(args << path);
        QCOMPARE(run.status, 0);
        // The whole list is compared, so a repeated or additional notification fails the test as
        // well as a missing one.
        QCOMPARE(notifications(run),
                 (QStringList{"playStarted", "bufferFull", "videoSizeChanged", "bufferEmpty"}));
        // 10 seconds at 25 frames per second.
        QCOMPARE(value(run, "frames"), QStringLiteral("250"));
        QCOMPARE(value(run, "video size"), QStringLiteral("160x96"));
        // Nothing may be left in the buffer once the stream has played to its end.
        QCOMPARE(value(run, "buffer length"), QStringLiteral("0.000"));
    }

    void badInput_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("notification");
        // Status 2 stands for bad arguments, 1 for a file that cannot be played. The test does not
        // create x.flv, so a 2 in the next rows shows that the arguments are judged first.
        QTest::newRow("no file") << QStringList{"play", "--headless"} << 2 << QString();
        QTest::newRow("chunk of 0") << QStringList{"play", "--chunk", "0", "x.flv"} << 2 << QString();
        QTest::newRow("unknown option") << QStringList{"play", "--loud", "x.flv"} << 2 << QString();
        QTest::newRow("missing file")
            << QStringList{"play", "--headless", "/nonexistent/x.flv"} << 1 << QString();
        QTest::newRow("not FLV") << QStringList{"play", "--headless", "--report", "NOTFLV"} << 1
                                 << QStringLiteral("streamFailed");
    }
    void badInput() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, notification);
        const QString notFlv = writeFile("notflv.flv", videotest::randomBytes(20000, 9));
        // Puts the real path in place of the NOTFLV marker, because the file is written here and
        // not in the data function. Rows without the marker stay as they are.
        args.replaceInStrings(QStringLiteral("NOTFLV"), notFlv);
        const Run run = runTool(args);
        QCOMPARE(run.status, status);
        if (!notification.isEmpty())
            QVERIFY(notifications(run).contains(notification));
    }
};

QTEST_GUILESS_MAIN(TestPlayTool)
#include "tst_playtool.moc"
