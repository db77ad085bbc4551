// Links against merovantv-demo, as a person meets them: the client (the real window and QML, its
// socket for later launches) opened by a link, switched by a second launch of the real merovantv,
// told of a link that names nothing the service has, and kept working through odd launches, garbage
// peers and a burst. Then the whole road with merovantv itself as the running client, killed and
// started again over its stale socket.
#include "Brivane.h"
#include "InstanceServer.h"
#include "InvocationMessage.h"
#include "Main.h"
#include "SingleInstance.h"
#include "platform/navigation/ScreenStack.h"
#include "ui/UiFixture.h"
#include "util/DadosLocais.h"

#include <QLocalSocket>
#include <QProcess>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {
const QString NOT_FOUND = QStringLiteral("Conteúdo não encontrado ou sem permissão.");

QString clientProgram() {
    return qEnvironmentVariable("MRV_BIN_DIR") + QStringLiteral("/merovantv");
}

// merovantv started by the test, offscreen; the test's event loop keeps running while it does.
std::unique_ptr<QProcess> launch(const QStringList& args) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(clientProgram(), args);
    process->waitForStarted(10000);
    return process;
}

// The exit status of a launch that hands over and leaves (-1 when it did not leave normally in time).
int exitStatus(QProcess& process, int timeoutMs = 20000) {
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
} // namespace

class TestLinkUi : public QObject {
    Q_OBJECT

    UiFixture m_ui;
    std::unique_ptr<SingleInstance> m_instance;
    QObject m_owner;
    QStringList m_refused;

    static ScreenStack* stack() { return ScreenStack::instance(); }
    // The player screen was pushed: on the stack, or (in a build without it) refused by name.
    bool playerOpened() const {
        return stack()->topName() == Main::PLAYER_SCREEN || m_refused.contains("Player");
    }
    QString banner() const {
        QObject* controller = m_ui.page() ? m_ui.page()->property("controller").value<QObject*>() : nullptr;
        return controller ? controller->property("lb_error").toString() : QString();
    }
    QString selected(const QString& field) const {
        return Brivane::canalMidiaSelecionado ? Brivane::canalMidiaSelecionado->value(field) : QString();
    }
    QString lastLookup(const QString& field) {
        const QList<QVariantMap> calls = m_ui.callsOf(QStringLiteral("selectCanalMidiaBrowser"));
        return calls.isEmpty() ? QString() : calls.last().value(field).toString();
    }
    // A later launch of the real merovantv with this client's data folder.
    int launchAgain(const QStringList& invocation) {
        auto process = launch(QStringList{"--data-dir", DadosLocais::directory()} + invocation);
        return exitStatus(*process);
    }
    void expectPlayerOn(const QString& field, const QString& code) {
        QTRY_VERIFY_WITH_TIMEOUT(playerOpened() && selected(field) == code, 15000);
        QCOMPARE(Brivane::canalMidiaSelecionado->xml.attribute(field), code);
        QCOMPARE(Brivane::canalMidiaSelecionado->isCanal(), field == QLatin1String("cd_canal"));
        QCOMPARE(lastLookup(field), code);
        if (stack()->topName() == Main::PLAYER_SCREEN) {
            QCOMPARE(stack()->names(), QStringList({Main::FIRST_SCREEN, Main::PLAYER_SCREEN}));
            QVERIFY(m_ui.waitForPage(Main::PLAYER_SCREEN));
        }
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_ui.start(), qPrintable(m_ui.error()));
        m_instance = std::make_unique<SingleInstance>(DadosLocais::directory());
        QString error;
        QCOMPARE(m_instance->claim({}, &error), SingleInstance::Claim::Primary);
        InstanceServer* server = m_instance->listen(&m_owner, &error);
        QVERIFY2(server, qPrintable(error));
        connect(server, &InstanceServer::invoked, this,
                [](const QStringList& arguments) { Main::onInvoke(arguments); });
        connect(stack(), &ScreenStack::refused, this,
                [this](const QString& name) { m_refused.append(name); });
    }
    void init() { m_refused.clear(); }

    // The home screen as the user left it, with the favourites shown; the calls seen from here on.
    void restartAtHome() {
        m_ui.restart();
        QVERIFY(m_ui.waitForPage(Main::FIRST_SCREEN));
        QVERIFY(m_ui.waitIdle());
        m_ui.demo().clearCalls();
    }

    // The service's site page links to every channel and medium, so a person can try the whole road.
    void sitePageLinksEveryItem() {
        const DemoProcess::Answer page = m_ui.demo().request("GET", QStringLiteral("/"));
        QCOMPARE(page.status, 200);
        for (const char* item : {"canal_101", "canal_102", "canal_103", "canal_104", "canal_105", "midia_201",
                                 "midia_202", "midia_203"})
            QVERIFY2(page.body.contains(QByteArray("href=\"merovantv://abrir/") + item + "\""), item);
    }

    // A channel's link: the home screen waits, then the player opens on channel 101.
    void launchedWithChannelLink() {
        restartAtHome();
        Main::onInvoke({QStringLiteral("merovantv://abrir/canal_101")});
        QVERIFY(m_ui.waitForPage(Main::FIRST_SCREEN));
        if (!playerOpened())
            QCOMPARE(banner(), QStringLiteral("Aguarde o carregamento"));
        expectPlayerOn(QStringLiteral("cd_canal"), QStringLiteral("101"));
        QCOMPARE(Brivane::argumentosBrowser.value_or(QString()), QStringLiteral("canal_101"));
        QVERIFY(m_ui.callsOf(QStringLiteral("selectProdutora")).isEmpty());
        m_ui.screenshot(QStringLiteral("link-canal"));
    }

    // A second launch with a medium's link switches the running client and leaves with status 0.
    void secondLaunchSwitchesToMedium() {
        QCOMPARE(launchAgain({QStringLiteral("merovantv://abrir/midia_201")}), 0);
        expectPlayerOn(QStringLiteral("cd_midia"), QStringLiteral("201"));
        QCOMPARE(Brivane::argumentosBrowser.value_or(QString()), QStringLiteral("midia_201"));
    }

    // Leaving the player that the link opened ends the application.
    void leavingLinkPlayerEndsApplication() {
        QCOMPARE(stack()->topName(), Main::PLAYER_SCREEN);
        QSignalSpy exits(stack(), &ScreenStack::exitRequested);
        m_ui.key(Qt::Key_Escape);
        QTRY_COMPARE(exits.count(), 1);
    }

    // A link to a code the service does not know, while the settings are open: the home screen comes
    // back and says so after five seconds.
    void unknownCodeSaysNotFound() {
        restartAtHome();
        QVERIFY(stack()->push(QStringLiteral("Configuracao")));
        QVERIFY(m_ui.waitForPage(QStringLiteral("Configuracao")));
        QCOMPARE(launchAgain({QStringLiteral("merovantv://abrir/canal_999")}), 0);
        QVERIFY(m_ui.waitForPage(Main::FIRST_SCREEN));
        QTRY_VERIFY_WITH_TIMEOUT(!Brivane::argumentosBrowser.has_value(), 10000);
        QCOMPARE(lastLookup(QStringLiteral("cd_canal")), QStringLiteral("999"));
        QTRY_COMPARE_WITH_TIMEOUT(banner(), NOT_FOUND, 10000);
        QTRY_VERIFY(!m_ui.item(QStringLiteral("bi_busy"))->isVisible());
        QVERIFY(!playerOpened());
        QVERIFY(m_ui.callsOf(QStringLiteral("selectProdutora")).isEmpty());
        m_ui.screenshot(QStringLiteral("link-not-found"));
    }

    // Launches with odd arguments each leave with status 0 and change nothing they do not name; peers
    // that send garbage or never finish do not stop the client from answering.
    void oddLaunchesAndPeers() {
        m_ui.restart();
        const QList<QStringList> odd{
            {QString(10000, QLatin1Char('x'))},
            {QString::fromLatin1("\x01\x02\x1b[2J\t\r\n\x7f")},
            {QStringLiteral("merovantv://abrir/canal_") + QString(30, QLatin1Char('9'))},
            {QStringLiteral("merovantv://abrir/canal_"), QStringLiteral("/midia_201")},
            {QString::fromUtf8("ação/日本語/\xf0\x9f\x93\xba")},
        };
        for (const QStringList& arguments : odd)
            QCOMPARE(launchAgain(arguments), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!Brivane::argumentosBrowser.has_value(), 10000);
        QCOMPARE(lastLookup(QStringLiteral("cd_canal")), QString(30, QLatin1Char('9')));
        QVERIFY(!playerOpened());

        QLocalSocket garbage;
        garbage.connectToServer(m_instance->socketPath());
        QVERIFY(garbage.waitForConnected(5000));
        garbage.write("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
        QLocalSocket silent;
        silent.connectToServer(m_instance->socketPath());
        QVERIFY(silent.waitForConnected(5000));
        silent.write(InvocationMessage::encode({QStringLiteral("/canal_101")}).left(6));
        QTRY_COMPARE(garbage.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(launchAgain({QStringLiteral("merovantv://abrir/canal_101")}), 0);
        expectPlayerOn(QStringLiteral("cd_canal"), QStringLiteral("101"));
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QLocalSocket::UnconnectedState,
                                  InstanceServer::kPeerDeadlineMs + 5000);
    }

    // A hundred launches at once: every one leaves with status 0; the client opens one player, on one of
    // the links, and stays.
    void burstOfLaunches() {
        m_ui.restart();
        const QStringList codes{"101", "102", "103", "104", "201", "202", "203"};
        std::vector<std::unique_ptr<QProcess>> launches;
        QSet<QString> links;
        for (int i = 0; i < 100; ++i) {
            const QString code = codes.at(i % codes.size());
            const QString link =
                (code.startsWith('1') ? "merovantv://abrir/canal_" : "merovantv://abrir/midia_") + code;
            launches.push_back(launch({"--data-dir", DadosLocais::directory(), link}));
        }
        for (auto& process : launches)
            QCOMPARE(exitStatus(*process, 60000), 0);
        QTRY_VERIFY_WITH_TIMEOUT(playerOpened(), 15000);
        QTest::qWait(Main::kLinkDelayMs * 3);
        QVERIFY(codes.contains(selected(QStringLiteral("cd_canal")) + selected(QStringLiteral("cd_midia"))));
        QVERIFY(stack()->depth() <= 2);
        const int lookups = int(m_ui.callsOf(QStringLiteral("selectCanalMidiaBrowser")).size());
        QVERIFY2(lookups >= 1 && lookups < 100, qPrintable(QString::number(lookups)));
    }

    // merovantv itself as the running client: it answers its own link and a second launch's, and once
    // killed, its stale socket does not stop the next launch from becoming the client.
    void realClientAndStaleSocket() {
        QTemporaryDir folder;
        const QStringList common{"--data-dir", folder.path(), "--backend", m_ui.demo().backendUrl()};
        m_ui.demo().clearCalls();
        auto first = launch(common + QStringList{"merovantv://abrir/canal_101"});
        QTRY_COMPARE_WITH_TIMEOUT(lastLookup(QStringLiteral("cd_canal")), QStringLiteral("101"), 60000);
        // Started for a link, a new installation neither runs the wizard nor loads favourites.
        QVERIFY(m_ui.callsOf(QStringLiteral("selectFiltroRede")).isEmpty());
        QVERIFY(m_ui.callsOf(QStringLiteral("selectProdutora")).isEmpty());
        QCOMPARE(exitStatus(*launch({"--data-dir", folder.path(), "merovantv://abrir/midia_201"})), 0);
        QTRY_COMPARE_WITH_TIMEOUT(lastLookup(QStringLiteral("cd_midia")), QStringLiteral("201"), 20000);
        QCOMPARE(first->state(), QProcess::Running);

        first->kill(); // SIGKILL: the socket stays behind
        first->waitForFinished();
        QVERIFY(QFile::exists(SingleInstance::socketPathFor(folder.path())));
        auto next = launch(common + QStringList{"merovantv://abrir/canal_102"});
        QTRY_COMPARE_WITH_TIMEOUT(lastLookup(QStringLiteral("cd_canal")), QStringLiteral("102"), 20000);
        QCOMPARE(next->state(), QProcess::Running);
        QCOMPARE(exitStatus(*launch({"--data-dir", folder.path(), "merovantv://abrir/canal_103"})), 0);
        QTRY_COMPARE_WITH_TIMEOUT(lastLookup(QStringLiteral("cd_canal")), QStringLiteral("103"), 20000);
        next->terminate();
        next->waitForFinished();
    }

    // Two launches at the same moment for one folder: one becomes the client, the other hands its link
    // to it and leaves with status 0; both links are looked up.
    void twoLaunchesAtOnce() {
        QTemporaryDir folder;
        const QStringList common{"--data-dir", folder.path(), "--backend", m_ui.demo().backendUrl()};
        m_ui.demo().clearCalls();
        auto a = launch(common + QStringList{"merovantv://abrir/canal_104"});
        auto b = launch(common + QStringList{"merovantv://abrir/midia_203"});
        QTRY_VERIFY_WITH_TIMEOUT(a->state() == QProcess::NotRunning || b->state() == QProcess::NotRunning,
                                 20000);
        QProcess& left = a->state() == QProcess::NotRunning ? *a : *b;
        QProcess& client = &left == a.get() ? *b : *a;
        QCOMPARE(exitStatus(left), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_ui.callsOf(QStringLiteral("selectCanalMidiaBrowser")).isEmpty(), 20000);
        QTest::qWait(2 * Main::kLinkDelayMs);
        QCOMPARE(client.state(), QProcess::Running);
        QStringList looked;
        for (const QVariantMap& call : m_ui.callsOf(QStringLiteral("selectCanalMidiaBrowser")))
            looked.append(call.value("cd_canal").toString() + call.value("cd_midia").toString());
        // The later link may replace the earlier within the delay: the newest is always looked up.
        QVERIFY2(looked.contains(&left == a.get() ? "104" : "203"), qPrintable(looked.join(',')));
        client.terminate();
        client.waitForFinished();
    }
};

QTEST_MAIN(TestLinkUi)
#include "tst_link_ui.moc"
