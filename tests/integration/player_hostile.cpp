// The live player against content servers that misbehave beyond failing now and then, each viewing on
// a demo service of its own, all at once, in real time: a first server whose pieces never end (chunked,
// or a declared gigabyte), servers that answer every piece name at once with a megabyte that converts
// to nothing, a first server on a closed port, a first server that accepts and never answers, and no
// server but a closed port. The
// client's memory stays bounded, it asks a failing server less than twice a second, it runs no further
// ahead than its window, and where a working server remains it plays on from it without reconnecting.
#include "player_viewing_set.h"
#include "tv/player/NetworkHttpGetter.h"
#include "tv/player/canal/StreamDownloader.h"

#include <QFile>
#include <QSet>
#include <QTest>
#include <memory>

namespace {
// The network getter, noting every address asked for.
class CountingHttpGetter : public HttpGetter {
public:
    HttpReply* get(const QUrl& url, qint64 maxBodyBytes, QObject* parent) override {
        asked.append(url.toString());
        return m_network.get(url, maxBodyBytes, parent);
    }
    int askedUnder(const QString& base) const {
        int count = 0;
        for (const QString& url : asked)
            count += url.startsWith(base + QLatin1Char('/')) ? 1 : 0;
        return count;
    }
    QStringList asked;

private:
    NetworkHttpGetter m_network;
};

// The most memory the process has held so far (VmHWM), in kB.
qint64 peakResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}
} // namespace

class TestPlayerHostile : public QObject {
    Q_OBJECT
private slots:
    void boundedUnderHostileServers();
};

void TestPlayerHostile::boundedUnderHostileServers() {
    struct Scenario {
        const char* name;
        const char* content;
        const char* faults;
        bool plays;           // a working server remains
        int maxToFirstServer; // requests to the first server in the whole run (-1: not counted)
        int maxRequests;      // all piece requests in the whole run (-1: not counted)
    };
    const qint64 runMs = 20000;
    // Under twice a second to a failing server.
    const int failingBudget = int(2 * runMs / 1000) - 1;
    // Only the pieces started before its first failure came back go to a first server that fails: at
    // most the three in flight.
    const int firstFails = StreamDownloader::MAX_IN_FLIGHT;
    const Scenario scenarios[] = {
        {"first server's pieces never end (chunked)", "", "srv1.endless=chunked", true, firstFails, -1},
        {"first server declares a gigabyte", "", "srv1.endless=length", true, firstFails, -1},
        // The player takes at most one piece a pass (five a second); the downloader stays a window ahead.
        {"every piece name answered at once, converting to nothing", "",
         "srv1.anypiece=true;srv2.anypiece=true;srv3.anypiece=true", false, -1, int(5 * runMs / 1000) + 20},
        {"first server on a closed port", "refusedFirst=1", "", true, firstFails, -1},
        {"first server never answers", "", "srv1.hang=true", true, firstFails, -1},
        // Nothing to play: the player reconnects after each stall timeout, asking at the back-off's pace.
        {"every server on a closed port", "", "reply.servidor.url=http%3A%2F%2F127.0.0.1%3A1%2Fsrv0live",
         false, failingBudget, -1},
    };
    CountingHttpGetter http;
    HttpGetter::setInstance(&http);
    LiveViewingSet set;
    QList<LiveViewingSet::Setup> setups;
    for (const Scenario& scenario : scenarios)
        setups.append({QString::fromLatin1(scenario.content), QString::fromLatin1(scenario.faults)});
    QString error;
    QVERIFY2(set.start(setups, &error), qPrintable(error));
    set.runFor(runMs);

    for (size_t i = 0; i < set.size(); ++i) {
        const Scenario& scenario = scenarios[i];
        const LiveViewing& viewing = set.viewing(i);
        const QStringList servers = viewing.player.streamUrl();
        QVERIFY(!servers.isEmpty());
        const int toFirst = http.askedUnder(servers.first());
        int requests = 0;
        for (const QString& server : QSet<QString>(servers.cbegin(), servers.cend()))
            requests += http.askedUnder(server);
        const QString what =
            QString::fromLatin1(scenario.name) +
            QStringLiteral(": %1 requests, %2 to the first server; ").arg(requests).arg(toFirst) +
            viewing.describe();
        qInfo().noquote() << what.section(QLatin1Char('\n'), 0, 0);
        if (scenario.plays) {
            QVERIFY2(viewing.joined(), qPrintable(what));
            QVERIFY2(viewing.player.reconnects() == 0, qPrintable(what));
        }
        if (scenario.maxToFirstServer >= 0)
            QVERIFY2(toFirst <= scenario.maxToFirstServer, qPrintable(what));
        if (scenario.maxRequests >= 0)
            QVERIFY2(requests <= scenario.maxRequests, qPrintable(what));
    }
    // Six viewings at once, each with its engine: far from the gigabytes a piece with no end takes
    // when nothing caps it.
    const qint64 peakKb = peakResidentKb();
    qInfo() << "peak resident kB" << peakKb;
    QVERIFY2(peakKb > 0 && peakKb < 600 * 1024, qPrintable(QString::number(peakKb)));
    set.stopViewings();
    HttpGetter::setInstance(nullptr);
}

QTEST_GUILESS_MAIN(TestPlayerHostile)
#include "player_hostile.moc"
