// Leaving the player that a link opened ends the application, and only once the service has the final
// viewing report (or the wait for its answer has run out): the client is this program itself, started
// again as a process with --link-client, running Main's real start-up, link flow and QML offscreen
// against merovantv-demo, leaving the player as the back key does once the player has reported.
#include "DemoProcess.h"
#include "Main.h"
#include "components/PlayerCanal.h"
#include "platform/navigation/ScreenStack.h"
#include "util/DadosLocais.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QTimer>
#include <QtTest>
#include <cstdio>

namespace {
const QString CLIENT_FLAG = QStringLiteral("--link-client");

// The client: BACKEND DATA_DIR LINK. Prints "ready" once the player has reported (so it has its channel),
// then leaves the player as the back key does when a line comes on its standard input.
int runLinkClient(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    DadosLocais::setDirectory(args.value(3));
    Main::startUp({args.value(2), {}});
    QQmlApplicationEngine engine;
    Main::prepareEngine(engine);
    Main::onInvoke({args.value(4)});
    if (!Main::showFirstScreen(engine))
        return 3;
    QTimer poll;
    bool ready = false;
    poll.callOnTimeout([&] {
        if (!ready && ScreenStack::instance()->topName() == Main::PLAYER_SCREEN &&
            PlayerCanal::keepAliveState.lastPing >= 0) {
            ready = true;
            std::puts("ready");
            std::fflush(stdout);
            // Blocks this thread until the test has set up the service; nothing else runs meanwhile.
            char line[16];
            if (std::fgets(line, sizeof line, stdin)) {
                poll.stop();
                ScreenStack::instance()->pop();
            }
        }
    });
    poll.start(50);
    return app.exec();
}
} // namespace

class TestLinkExit : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoProcess> m_demo;

    // The keep-alives the service has seen with finish=true.
    int finalReports() {
        int count = 0;
        for (const QJsonValue& call : m_demo->calls()) {
            const QJsonObject object = call.toObject();
            if (object.value("action").toString() != QLatin1String("keepAlive"))
                continue;
            for (const QJsonValue& field : object.value("fields").toArray())
                count += field.toArray() == QJsonArray{"finish", "true"};
        }
        return count;
    }

    struct Run {
        int exitCode = -1;
        qint64 leftToExitMs = -1;
    };
    // The client opened by canal_101, left with these faults of the service, until it ends by itself
    // (at most 60 s).
    Run runClient(const QString& faults = {}) {
        QTemporaryDir folder;
        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(QCoreApplication::applicationFilePath(),
                     {CLIENT_FLAG, m_demo->backendUrl(), folder.path(), "merovantv://abrir/canal_101"});
        Run run;
        if (!client.waitForStarted(10000))
            return run;
        QElapsedTimer sinceLeft;
        const bool ended = QTest::qWaitFor(
            [&] {
                if (!sinceLeft.isValid() && client.readAllStandardOutput().contains("ready")) {
                    m_demo->setFaults(faults);
                    client.write("go\n");
                    sinceLeft.start();
                }
                return client.state() == QProcess::NotRunning;
            },
            60000);
        if (!ended) {
            client.kill();
            client.waitForFinished();
            return run;
        }
        run.exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
        run.leftToExitMs = sinceLeft.isValid() ? sinceLeft.elapsed() : -1;
        return run;
    }

private slots:
    void initTestCase() {
        m_demo = std::make_unique<DemoProcess>();
        QVERIFY2(m_demo->isRunning(), qPrintable(m_demo->error()));
    }
    void init() {
        QVERIFY(m_demo->clearFaults());
        m_demo->clearCalls();
    }

    // The service has the final report before the client is gone.
    void finalReportBeforeExit() {
        const Run run = runClient();
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.leftToExitMs >= 0);
        QCOMPARE(finalReports(), 1);
    }

    // A service that does not answer the final report keeps the client no longer than the wait: it ends
    // well before the answer would come.
    void unansweredFinalReportDoesNotHoldTheExit() {
        const Run run = runClient(QStringLiteral("backend.delay=30000;backend.action=keepAlive"));
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.leftToExitMs >= 0 && run.leftToExitMs < 20000,
                 qPrintable(QString::number(run.leftToExitMs)));
        QCOMPARE(finalReports(), 1); // sent, and never answered
    }
};

int main(int argc, char** argv) {
    if (argc > 1 && CLIENT_FLAG == QLatin1String(argv[1]))
        return runLinkClient(argc, argv);
    QCoreApplication app(argc, argv);
    TestLinkExit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_link_exit.moc"
