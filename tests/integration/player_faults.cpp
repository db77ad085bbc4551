// The live player goes on playing channel 101 under the content servers' faults, each on a demo service
// of its own, all at once: a first server that refuses connections, a first server that never answers,
// 10 % of answers failing (500 or truncated) on every server, and a first server that stalls in the
// middle of the viewing (the deadline moves its requests to the next one). No reconnection in any.
#include "player_viewing_set.h"

#include <QTest>
#include <memory>

class TestPlayerFaults : public QObject {
    Q_OBJECT
private slots:
    void playsOnUnderFaults();
};

void TestPlayerFaults::playsOnUnderFaults() {
    struct Scenario {
        const char* name;
        const char* content;
        const char* faults;      // from the start
        const char* laterFaults; // after ten seconds
        int maxSilence;          // seconds without a picture
        int maxStalls;
    };
    const Scenario scenarios[] = {
        {"first server refuses connections", "refusedFirst=1", "", "", 1, 0},
        {"first server never answers", "", "srv1.stall=true;srv1.stallms=120000", "", 1, 0},
        // A piece whose answer fails twice in a row is tried again a piece length later each time, so
        // now and then the buffer runs dry for a moment: one short stall, never a silence.
        {"10 % of answers fail", "", "srv1.fail=0.1;srv2.fail=0.1", "", 1, 1},
        // The pieces in flight when it stalls wait for their deadline (one and a half pieces with
        // little buffered) before they go to the next server: one stall of up to that long.
        {"first server stalls mid-viewing", "", "", "srv1.stall=true;srv1.stallms=120000", 8, 1},
    };
    LiveViewingSet set;
    QList<LiveViewingSet::Setup> setups;
    for (const Scenario& scenario : scenarios)
        setups.append({QString::fromLatin1(scenario.content), QString::fromLatin1(scenario.faults)});
    QString error;
    QVERIFY2(set.start(setups, &error), qPrintable(error));
    set.runFor(10000);
    for (size_t i = 0; i < set.size(); ++i)
        if (*scenarios[i].laterFaults)
            QVERIFY(set.demo(i).setFaults(QString::fromLatin1(scenarios[i].laterFaults)));
    set.runFor(30000);

    for (size_t i = 0; i < set.size(); ++i) {
        const LiveViewing& viewing = set.viewing(i);
        const QString what =
            QString::fromLatin1(scenarios[i].name) + QStringLiteral(": ") + viewing.describe();
        QVERIFY2(viewing.joined(), qPrintable(what));
        QVERIFY2(viewing.player.reconnects() == 0, qPrintable(what));
        QVERIFY2(viewing.longestSilence() <= scenarios[i].maxSilence, qPrintable(what));
        QVERIFY2(viewing.player.stalls() <= scenarios[i].maxStalls, qPrintable(what));
        QVERIFY2(viewing.player.lb_info().isEmpty(), qPrintable(what));
    }
}

QTEST_GUILESS_MAIN(TestPlayerFaults)
#include "player_faults.moc"
