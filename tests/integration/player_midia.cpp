// The on-demand player against merovantv-demo, in real time on loopback: 201 to its end and again
// from the start, 202 in both formats with a change in mid-play, 203 audio only, seeks forward and
// back in both piece models.
#include "ToolRun.h"
#include "midia_viewing.h"

#include <QRegularExpression>
#include <QTest>

// Drives a real player through whole viewings and judges it by its public state and by the
// pictures it shows. The cases share the demo service their base class starts once. Each playback
// case builds a MidiaViewing of its own, starts a code and waits for hs_time_enabled() before it
// touches the controls. Those waits run the event loop, so the player advances in real time and a
// stuck one fails at the wait's limit. The watch cases go through ToolRun instead, and read the
// tool's exit status and its "name: value" report.
class TestPlayerMidiaDemo : public MidiaDemoCase {
    Q_OBJECT

private slots:

    void playsToItsEndAndAgain() {
        MidiaViewing viewing(*m_demo);
        PlayerMidia& player = viewing.player();
        viewing.start(QStringLiteral("201"));
        QVERIFY(viewing.waitFor([&] { return player.hs_time_enabled(); }, 20000));
        QVERIFY(player.isMp4());
        QCOMPARE(player.lb_midia(), QStringLiteral("Reportagem Especial"));
        QVERIFY(!player.dl_formato_enabled());
        // Both conditions are needed: the position is compared with the duration next, so playback
        // has to have stopped as well as reached its end.
        QVERIFY(viewing.waitFor([&] { return player.ending() && !player.isPlaying(); }, 60000));
        QVERIFY2(std::fabs(player.elapsedSeconds() - player.duracao()) < 1.5,
                 qPrintable(QString::number(player.elapsedSeconds())));
        // The last picture stays, with the play-again control.
        QVERIFY(player.videoVisible());
        QVERIFY(player.ended());
        // Read before playing again, since frames() counts from the start of the viewing and the
        // replay would add to it. The bound is 625 pictures.
        QVERIFY(viewing.frames() > 25 * 25);
        QVERIFY(player.lb_info().isEmpty());
        // Play again: from the start.
        player.bu_conectar_click();
        QVERIFY(viewing.resumedAt(0, 10000));
        QVERIFY(player.videoVisible());
    }

    void twoFormatsAndAChangeInMidPlay() {
        MidiaViewing viewing(*m_demo);
        PlayerMidia& player = viewing.player();
        viewing.start(QStringLiteral("202"));
        QVERIFY(viewing.waitFor([&] { return player.hs_time_enabled(); }, 20000));
        QVERIFY(!player.isMp4());
        // Its two formats, then the player's own choice.
        QCOMPARE(player.dl_formato().size(), 3);
        QVERIFY(player.dl_formato_enabled());
        QVERIFY(viewing.picturesFlow(3000, 40));
        // The number is copied before the change because formato() is asked again afterwards.
        // Comparing the two shows that another file was chosen, which the new index alone would
        // not.
        const qint64 first = player.formato()->fileNumber;
        player.dl_formato_change(1);
        QVERIFY(viewing.waitFor([&] { return player.formatoIndex() == 1; }, 2000));
        QVERIFY(player.formato()->fileNumber != first);
        // The new index has a short limit of its own; pictures from the new format may take
        // longer, so playback gets a separate wait of up to 15 s.
        QVERIFY(viewing.waitFor([&] { return player.isPlaying() && !player.infoVisible(); }, 15000));
        QVERIFY(viewing.picturesFlow(3000, 40));
        QVERIFY(player.dl_formato_enabled());
        // And back to the first.
        player.dl_formato_change(0);
        // The index belongs in the same condition: isPlaying() alone could already hold for the
        // format being left.
        QVERIFY(viewing.waitFor(
            [&] { return player.formatoIndex() == 0 && player.isPlaying() && !player.infoVisible(); },
            15000));
        QVERIFY(viewing.picturesFlow(2000, 25));
    }

    void audioOnly() {
        MidiaViewing viewing(*m_demo);
        PlayerMidia& player = viewing.player();
        viewing.start(QStringLiteral("203"));
        QVERIFY(viewing.waitFor([&] { return player.hs_time_enabled(); }, 20000));
        QVERIFY(!player.hasVideo());
        QVERIFY(player.logoVisible());
        QVERIFY(player.logoUrl().contains(QStringLiteral("fileNumber=3203")));
        // With no pictures to count, progress is judged by the position: from 1.5 s, a run of 3 s
        // must take it past 3.5 s, which leaves a second of slack.
        const double at = player.elapsedSeconds();
        viewing.run(3000);
        QVERIFY2(player.elapsedSeconds() > at + 2, qPrintable(QString::number(player.elapsedSeconds())));
        QVERIFY(player.lb_info().isEmpty());
    }

    void seeksForwardAndBack_data() {
        QTest::addColumn<QString>("cd_midia");
        QTest::newRow("201 MP4 model") << "201";
        QTest::newRow("202 FLV model") << "202";
    }

    void seeksForwardAndBack() {
        QFETCH(QString, cd_midia);
        MidiaViewing viewing(*m_demo);
        PlayerMidia& player = viewing.player();
        viewing.start(cd_midia);
        QVERIFY(viewing.waitFor([&] { return player.hs_time_enabled(); }, 20000));
        QVERIFY(viewing.picturesFlow(1500));
        // Each seek starts from where the last one resumed, so one viewing covers both directions:
        // forward to 22, back to 6, forward to 14, then back to the very start.
        for (double to : {22.0, 6.0, 14.0, 0.0}) {
            player.hs_time_change(to);
            QVERIFY2(viewing.resumedAt(to, 10000), qPrintable(QStringLiteral("seek to %1: at %2, \"%3\"")
                                                                  .arg(to)
                                                                  .arg(player.elapsedSeconds())
                                                                  .arg(player.lb_info())));
        }
    }

    // merovantv-tool watch midia: the report of a viewing with a seek, one that reaches the end, and
    // usage errors.
    void watchTool_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("ended");
        // The seek is written as target@moment, in seconds. Here 20@3 leaves 4 s of a 7 s run, too
        // little to reach the end; 26@2 below leaves 7 s of 9, which must cover the rest of 201.
        QTest::newRow("seek in mid-play") << QStringList{"202", "--seconds", "7", "--seek", "20@3"} << "no";
        QTest::newRow("seek to the end") << QStringList{"201", "--seconds", "9", "--seek", "26@2"} << "yes";
    }

    void watchTool() {
        QFETCH(QStringList, args);
        QFETCH(QString, ended);
        const ToolRun run =
            ToolRun::run(QStringList{"watch", "midia"} + args +
                         QStringList{"--backend", m_demo->baseUrl() + "/sistema/backend", "--report"});
        QCOMPARE(run.status, 0);
        QMap<QString, QString> report;
        // Only the first ": " splits a line, so a value may itself contain one.
        for (const QString& line : run.lines())
            report.insert(line.section(QStringLiteral(": "), 0, 0), line.section(QStringLiteral(": "), 1));
        // Names are checked before any value is read, because operator[] on this map inserts an
        // empty entry for a missing name and would hide its absence.
        for (const char* name :
             {"join_ms", "floor_ms", "frames", "stalls", "rebuffer_ms", "reconnects", "switches",
              "keepalives", "peak_rss_kb", "status", "seeks", "seek_resume_ms", "ended", "pieces_fetched"})
            QVERIFY2(report.contains(name), name);
        QVERIFY(report["join_ms"].toLongLong() >= report["floor_ms"].toLongLong());
        QCOMPARE(report["seeks"], QStringLiteral("1"));
        QVERIFY(report["seek_resume_ms"].toLongLong() > 0);
        QVERIFY(report["frames"].toLongLong() > 50);
        QVERIFY(report["pieces_fetched"].toLongLong() > 3);
        QCOMPARE(report["ended"], ended);
        // The status is the same in both rows; reaching the end shows only in "ended".
        QCOMPARE(report["status"], QStringLiteral("playing"));
    }

    // --format auto on loopback: the viewing starts on the light format and goes up once the buffer
    // has held for the rule's hold; the report says when and where to.
    void watchToolAutomatic() {
        const ToolRun run =
            ToolRun::run(QStringList{"watch", "midia", "202", "--seconds", "20", "--format", "auto",
                                     "--backend", m_demo->baseUrl() + "/sistema/backend", "--report"});
        QCOMPARE(run.status, 0);
        QMap<QString, QString> report;
        for (const QString& line : run.lines())
            report.insert(line.section(QStringLiteral(": "), 0, 0), line.section(QStringLiteral(": "), 1));
        QCOMPARE(report["switches_up"], QStringLiteral("1"));
        QCOMPARE(report["switches_down"], QStringLiteral("0"));
        QVERIFY(report["estimate_kbps"].toLongLong() > 1000);
        // Anchored at both ends, so the value must be exactly one switch: "12.3s up 900kbps" gives
        // 12.3 and 900, while a second entry would not match.
        const QRegularExpression entry(QStringLiteral("^(\\d+\\.\\d)s up (\\d+)kbps$"));
        const QRegularExpressionMatch match = entry.match(report["format_switches"]);
        QVERIFY2(match.hasMatch(), qPrintable(report["format_switches"]));
        QVERIFY(match.captured(1).toDouble() >= 10); // not before the hold
        QVERIFY(match.captured(2).toInt() > 700);    // the heavy format
    }

    void watchToolUsage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("bad seek") << QStringList{"201", "--seek", "20"};
        QTest::newRow("bad format") << QStringList{"201", "--format", "x"};
        QTest::newRow("no code") << QStringList{"--seconds", "3"};
    }

    void watchToolUsage() {
        QFETCH(QStringList, args);
        // No backend is passed, so the arguments alone must bring about exit status 2.
        QCOMPARE(ToolRun::run(QStringList{"watch", "midia"} + args).status, 2);
    }
};

QTEST_MAIN(TestPlayerMidiaDemo)
#include "player_midia.moc"
