// The live player against merovantv-demo, in real time: channels 101 to 104 play for thirty seconds at
// once with pictures (sound for the audio-only 104) all the way and no stall; 105 stops with the viewing
// limit's text; programme changes (made to come every twenty seconds) switch streams without a
// reconnect.
#include "content_demo.h"
#include "player_viewing.h"
#include "tv/player/KeepAlive.h"

#include <QTest>
#include <memory>

class TestPlayerLive : public QObject {
    Q_OBJECT
private slots:
    void channelsPlay();
    void programmeChangesSwitchStreams();
};

void TestPlayerLive::channelsPlay() {
    ContentDemo demo;
    QVERIFY2(demo.isRunning(), qPrintable(demo.error()));
    // No programme change within the viewing.
    QVERIFY(demo.setContent(QStringLiteral("programmeSeconds=3600;keepSeconds=7200")));
    // The channels' media are made before anything is timed.
    for (int code = 101; code <= 105; ++code)
        QVERIFY(!demo.channel(code).isEmpty());
    LiveViewing::useBackend(demo.baseUrl() + QStringLiteral("/sistema/backend"));
    std::vector<std::unique_ptr<LiveViewing>> viewings;
    QList<LiveViewing*> all;
    for (const char* code : {"101", "102", "103", "104", "105"}) {
        viewings.push_back(std::make_unique<LiveViewing>(QString::fromLatin1(code)));
        all << viewings.back().get();
    }
    LiveViewing::runFor(32000, all);

    for (int i = 0; i < 4; ++i) {
        const LiveViewing& viewing = *viewings[i];
        const QString what = QStringLiteral("channel %1: %2").arg(101 + i).arg(viewing.describe());
        QVERIFY2(viewing.joined(), qPrintable(what));
        QVERIFY2(viewing.longestSilence() <= 1, qPrintable(what));
        QVERIFY2(viewing.player.stalls() == 0, qPrintable(what));
        QVERIFY2(viewing.player.reconnects() == 0, qPrintable(what));
        QVERIFY2(viewing.player.lb_info().isEmpty(), qPrintable(what));
        QCOMPARE(viewing.player.hasVideo(), i != 3);
    }
    const LiveViewing& limited = *viewings[4];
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
    LiveViewing::useBackend(demo.baseUrl() + QStringLiteral("/sistema/backend"));
    LiveViewing mp4(QStringLiteral("101"));
    LiveViewing flv(QStringLiteral("103"));
    LiveViewing::runFor(32000, {&mp4, &flv});
    for (const LiveViewing* viewing : {&mp4, &flv}) {
        const QString what = viewing->describe();
        QVERIFY2(viewing->player.switches() >= 1, qPrintable(what));
        QVERIFY2(viewing->player.reconnects() == 0, qPrintable(what));
        QVERIFY2(viewing->player.stalls() == 0, qPrintable(what));
        // Near the live edge the new programme's first piece may come up to a piece length after
        // the old one played out.
        QVERIFY2(viewing->longestSilence() <= viewing->player.tempoPacote(), qPrintable(what));
        QVERIFY2(viewing->player.lb_info().isEmpty(), qPrintable(what));
    }
}

QTEST_GUILESS_MAIN(TestPlayerLive)
#include "player_live.moc"
