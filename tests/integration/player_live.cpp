// The live player against merovantv-demo, in real time: channels 101 to 104 play for thirty seconds at
// once with pictures (sound for the audio-only 104) all the way and no stall; 105 stops with the viewing
// limit's text; programme changes (made to come every twenty seconds) switch streams without a
// reconnect.
#include "ToolRun.h"
#include "content_demo.h"
#include "player_viewing.h"
#include "tv/player/KeepAlive.h"

#include <QMap>
#include <QProcess>

#include <QTest>
#include <memory>

class TestPlayerLive : public QObject {
    Q_OBJECT
private slots:
    void channelsPlay();
    void viewingLimitStops();
    void programmeChangesSwitchStreams();
};

namespace {
// One viewing by `merovantv-tool watch canal`, each in a process of its own, as a viewer's device runs
// one player at a time (the buffer times and the keep-alive state are class-wide).
struct ToolViewing {
    QString code;
    std::unique_ptr<QProcess> process;
    QMap<QString, QString> report;
    int status = -1;
    QString out;

    qint64 number(const char* name) const { return report.value(QLatin1String(name), "-1").toLongLong(); }
};

std::vector<ToolViewing> watchAll(const ContentDemo& demo, const QStringList& codes, int seconds) {
    std::vector<ToolViewing> viewings;
    for (const QString& code : codes) {
        ToolViewing viewing{code, std::make_unique<QProcess>(), {}, -1, {}};
        viewing.process->start(ToolRun::program(),
                               {"watch", "canal", code, "--backend", demo.baseUrl() + "/sistema/backend",
                                "--seconds", QString::number(seconds), "--report"});
        viewings.push_back(std::move(viewing));
    }
    for (ToolViewing& viewing : viewings) {
        if (!viewing.process->waitForFinished((seconds + 30) * 1000))
            viewing.process->kill();
        viewing.process->waitForFinished();
        viewing.status =
            viewing.process->exitStatus() == QProcess::NormalExit ? viewing.process->exitCode() : -1;
        viewing.out = QString::fromUtf8(viewing.process->readAllStandardOutput());
        for (const QString& line : viewing.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            viewing.report.insert(line.section(QStringLiteral(": "), 0, 0),
                                  line.section(QStringLiteral(": "), 1));
    }
    return viewings;
}
} // namespace

void TestPlayerLive::channelsPlay() {
    ContentDemo demo;
    QVERIFY2(demo.isRunning(), qPrintable(demo.error()));
    // No programme change within the viewing.
    QVERIFY(demo.setContent(QStringLiteral("programmeSeconds=3600;keepSeconds=7200")));
    // The channels' media are made before anything is timed.
    for (int code = 101; code <= 104; ++code)
        QVERIFY(!demo.channel(code).isEmpty());
    const int seconds = 30;
    const std::vector<ToolViewing> viewings = watchAll(demo, {"101", "102", "103", "104"}, seconds);
    for (const ToolViewing& viewing : viewings) {
        const QString what = QStringLiteral("channel %1:\n%2").arg(viewing.code, viewing.out);
        QVERIFY2(viewing.status == 0, qPrintable(what));
        QVERIFY2(viewing.number("join_ms") >= 0, qPrintable(what));
        QVERIFY2(viewing.number("stalls") == 0, qPrintable(what));
        QVERIFY2(viewing.number("rebuffer_ms") == 0, qPrintable(what));
        QVERIFY2(viewing.number("reconnects") == 0, qPrintable(what));
        QVERIFY2(viewing.report.value("status") == QLatin1String("playing"), qPrintable(what));
        QVERIFY2(viewing.number("keepalives") >= 1, qPrintable(what));
        // Pictures all the way from the join (25 a second), none for the audio-only channel, whose
        // join is its first sound.
        const qint64 expected = (seconds * 1000 - viewing.number("join_ms")) * 25 / 1000;
        if (viewing.code == QLatin1String("104"))
            QVERIFY2(viewing.number("frames") == 0, qPrintable(what));
        else
            QVERIFY2(viewing.number("frames") >= expected * 9 / 10, qPrintable(what));
    }
}

// Alone: the keep-alive state is class-wide, so that in one process only one player's regular report
// goes out every two minutes.
void TestPlayerLive::viewingLimitStops() {
    ContentDemo demo;
    QVERIFY2(demo.isRunning(), qPrintable(demo.error()));
    QVERIFY(!demo.channel(105).isEmpty());
    LiveViewing::useBackend(demo.baseUrl() + QStringLiteral("/sistema/backend"));
    PlayerCanal::keepAliveState = KeepAlive::State();
    LiveViewing limited(QStringLiteral("105"));
    LiveViewing::runFor(20000, {&limited});
    QVERIFY2(limited.player.lb_info() == KeepAlive::LIMIT_MESSAGE, qPrintable(limited.describe()));
    QCOMPARE(limited.player.loadingMode(), PlayerCanal::LoadingMode::Hidden);
    QCOMPARE(limited.player.reconnects(), 0);
    QVERIFY(!limited.player.stream());
}

void TestPlayerLive::programmeChangesSwitchStreams() {
    ContentDemo demo;
    QVERIFY2(demo.isRunning(), qPrintable(demo.error()));
    QVERIFY(demo.setContent(QStringLiteral("programmeSeconds=20")));
    for (int code : {101, 103})
        QVERIFY(!demo.channel(code).isEmpty());
    const std::vector<ToolViewing> viewings = watchAll(demo, {"101", "103"}, 32);
    for (const ToolViewing& viewing : viewings) {
        const QString what = QStringLiteral("channel %1:\n%2").arg(viewing.code, viewing.out);
        QVERIFY2(viewing.status == 0, qPrintable(what));
        QVERIFY2(viewing.number("switches") >= 1, qPrintable(what));
        QVERIFY2(viewing.number("reconnects") == 0, qPrintable(what));
        QVERIFY2(viewing.number("stalls") == 0, qPrintable(what));
        QVERIFY2(viewing.report.value("status") == QLatin1String("playing"), qPrintable(what));
    }
}

QTEST_GUILESS_MAIN(TestPlayerLive)
#include "player_live.moc"
