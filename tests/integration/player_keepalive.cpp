// The viewing reports against merovantv-demo, timed on a manual clock: a regular report at most every
// two minutes and not while one is outstanding, one final report per disconnect, and a failing final
// report sent twelve times in all, 5000 ms apart, even after its player is gone; a failing regular report
// sent again only after a back-off.
#include "content_demo.h"
#include "platform/time/ManualTimeSource.h"
#include "player_viewing.h"
#include "tv/player/KeepAlive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

class TestPlayerKeepAlive : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void regularAtMostEveryTwoMinutes();
    void finalOncePerDisconnect();
    void failingFinalSentTwelveTimes();
    void failingRegularBacksOff_data();
    void failingRegularBacksOff();

private:
    int keepAliveCalls() const;
    std::unique_ptr<KeepAlive> make();

    std::unique_ptr<ContentDemo> m_demo;
    std::unique_ptr<ManualTimeSource> m_clock;
    KeepAlive::State m_state;
    int m_answers = 0;
    int m_inactive = 0;
};

void TestPlayerKeepAlive::initTestCase() {
    // One clock for the whole program: reports that have no owner may still answer after their test.
    m_clock = std::make_unique<ManualTimeSource>();
    TimeSource::setInstance(m_clock.get());
    m_demo = std::make_unique<ContentDemo>();
    QVERIFY2(m_demo->isRunning(), qPrintable(m_demo->error()));
    LiveViewing::useBackend(m_demo->baseUrl() + QStringLiteral("/sistema/backend"));
}

void TestPlayerKeepAlive::init() {
    m_clock->advance(1000);
    m_state = KeepAlive::State();
    m_answers = m_inactive = 0;
    QVERIFY(m_demo->clearFaults());
    QCOMPARE(m_demo->remove(QStringLiteral("/admin/calls")).status, 200);
}

int TestPlayerKeepAlive::keepAliveCalls() const {
    const QJsonArray calls = QJsonDocument::fromJson(m_demo->path(QStringLiteral("/admin/calls")).body)
                                 .object()
                                 .value("calls")
                                 .toArray();
    int count = 0;
    for (const QJsonValue& call : calls)
        count += call.toObject().value("action").toString() == QLatin1String("keepAlive");
    return count;
}

std::unique_ptr<KeepAlive> TestPlayerKeepAlive::make() {
    auto keepAlive = std::make_unique<KeepAlive>(m_state, true);
    keepAlive->setSubject({123456, Conteudo::Item::Canal, "101", "11", "5001"});
    connect(keepAlive.get(), &KeepAlive::answered, this, [this](bool, bool active) {
        ++m_answers;
        m_inactive += !active;
    });
    return keepAlive;
}

void TestPlayerKeepAlive::regularAtMostEveryTwoMinutes() {
    const auto keepAlive = make();
    QVERIFY(keepAlive->checkRegular());
    // Not while it is outstanding.
    QVERIFY(!keepAlive->checkRegular());
    QVERIFY(LiveViewing::waitUntil([&] { return m_answers == 1; }));
    QCOMPARE(m_state.lastPing, m_clock->elapsedMs());
    QVERIFY(!m_state.pingActive);
    m_clock->advance(KeepAlive::INTERVAL_MS);
    QVERIFY(!keepAlive->checkRegular());
    m_clock->advance(1);
    QVERIFY(keepAlive->checkRegular());
    QVERIFY(LiveViewing::waitUntil([&] { return m_answers == 2; }));
    QCOMPARE(m_inactive, 0);
    QCOMPARE(keepAliveCalls(), 2);
}

void TestPlayerKeepAlive::finalOncePerDisconnect() {
    const auto keepAlive = make();
    QVERIFY(keepAlive->sendFinal());
    // A disconnect right after another, with no regular check between, sends none.
    QVERIFY(!keepAlive->sendFinal());
    QVERIFY(LiveViewing::waitUntil([&] { return m_answers == 1; }));
    QCOMPARE(m_state.lastPing, qint64(-1));
    QVERIFY(keepAlive->checkRegular());
    QVERIFY(LiveViewing::waitUntil([&] { return m_answers == 2; }));
    QVERIFY(keepAlive->sendFinal());
    QVERIFY(LiveViewing::waitUntil([&] { return m_answers == 3; }));
    QCOMPARE(keepAliveCalls(), 3);
    // No subject (the record was not read): nothing goes out.
    keepAlive->clearSubject();
    QVERIFY(!keepAlive->checkRegular());
}

void TestPlayerKeepAlive::failingFinalSentTwelveTimes() {
    QVERIFY(m_demo->setFaults(
        QStringLiteral("backend.error=-1;backend.message=falhou;backend.action=keepAlive")));
    auto keepAlive = make();
    QVERIFY(keepAlive->sendFinal());
    // The player goes away; the report goes on without it.
    keepAlive.reset();
    for (int sent = 1; sent <= KeepAlive::FINAL_SENDS; ++sent) {
        QVERIFY2(LiveViewing::waitUntil([&] { return keepAliveCalls() == sent; }),
                 qPrintable(QString::number(sent)));
        // Its failure is in before the clock moves on.
        QTest::qWait(100);
        if (sent == KeepAlive::FINAL_SENDS)
            break;
        m_clock->advance(KeepAlive::FINAL_RETRY_MS - 1);
        QTest::qWait(50);
        QCOMPARE(keepAliveCalls(), sent);
        m_clock->advance(1);
    }
    QVERIFY(LiveViewing::waitUntil([&] { return !m_state.pingActive; }));
    m_clock->advance(60000);
    QTest::qWait(200);
    QCOMPARE(keepAliveCalls(), KeepAlive::FINAL_SENDS);
    QCOMPARE(m_state.lastPing, qint64(-1));
}

void TestPlayerKeepAlive::failingRegularBacksOff_data() {
    QTest::addColumn<QString>("failing");
    QTest::newRow("error reply") << QStringLiteral(
        "backend.error=-1;backend.message=falhou;backend.action=keepAlive");
    QTest::newRow("HTTP 500") << QStringLiteral("backend.status=500;backend.action=keepAlive");
    QTest::newRow("reply cut off") << QStringLiteral("backend.drop=true;backend.action=keepAlive");
}

// A regular report that fails is not sent again at every check: 5 s after the first failure, doubling to
// 60 s; a success clears the wait, so the next failure waits 5 s again.
void TestPlayerKeepAlive::failingRegularBacksOff() {
    QFETCH(QString, failing);
    QVERIFY(m_demo->setFaults(failing));
    const auto keepAlive = make();
    int sent = 0;
    const auto failsThenWaits = [&](qint64 waitMs) {
        QVERIFY(keepAlive->checkRegular());
        ++sent;
        QVERIFY(LiveViewing::waitUntil([&] { return !m_state.pingActive; }));
        m_clock->advance(waitMs - 1);
        QVERIFY2(!keepAlive->checkRegular(), qPrintable(QString::number(waitMs)));
        m_clock->advance(1);
    };
    for (const qint64 waitMs : {5000, 10000, 20000, 40000, 60000, 60000}) {
        failsThenWaits(waitMs);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(m_demo->clearFaults());
    QVERIFY(keepAlive->checkRegular());
    ++sent;
    QVERIFY(LiveViewing::waitUntil([&] { return m_answers == 1; }));
    QVERIFY(m_demo->setFaults(failing));
    m_clock->advance(KeepAlive::INTERVAL_MS + 1);
    failsThenWaits(5000);
    QCOMPARE(keepAliveCalls(), sent);
    QCOMPARE(m_answers, 1);
}

QTEST_GUILESS_MAIN(TestPlayerKeepAlive)
#include "player_keepalive.moc"
