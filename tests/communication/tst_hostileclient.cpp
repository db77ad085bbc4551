// The real client, offscreen, against a small hostile backend: the replies that crashed, froze or
// exhausted it leave it running, done with them at once, and under its memory ceiling. The same
// deep body through merovantv-tool call.
#include "CaptureServer.h"
#include "ClientProcess.h"
#include "HostileReplies.h"
#include "communication/BackendReplyLimits.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {
using Behaviour = CaptureServer::Behaviour;

// A store that takes the client straight to the home screen, which asks for the favourite producers.
void writeHomeStore(const QString& folder) {
    QFile store(folder + QStringLiteral("/kest_login.json"));
    store.open(QIODevice::WriteOnly);
    store.write(R"({"nr_versao_assistente":"1.0","listaProdutorasFavoritos":["11"]})");
}
} // namespace

class TestHostileClient : public QObject {
    Q_OBJECT

private slots:
    // merovantv-tool call crashed on the deep debug body and took 9.5 GB for a reply that inflates to
    // 1 GiB; it now reports each as a reply that cannot be interpreted.
    void toolCallReportsHostileReplies_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("failure");
        QTest::newRow("debug body 5000 deep")
            << HostileReplies::deepDebugError() << QStringLiteral("Erro:XML: mais de 256 níveis");
        QTest::newRow("1 GiB of blanks")
            << HostileReplies::blankBomb() << QStringLiteral("Erro:XML: árvore estimada em mais de 112 MiB");
    }
    void toolCallReportsHostileReplies() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, failure);
        CaptureServer server;
        server.setDefault(Behaviour::Answer, reply);
        QProcess tool;
        tool.start(qEnvironmentVariable("MRV_BIN_DIR") + QStringLiteral("/merovantv-tool"),
                   {QStringLiteral("call"), QStringLiteral("--backend"), server.url(),
                    QStringLiteral("selectProdutora")});
        QVERIFY(tool.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(tool.state() == QProcess::NotRunning, 60000);
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 1);
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        QVERIFY2(
            out.startsWith(QStringLiteral("error -2: A resposta do servidor não pôde ser interpretada.\n") +
                           failure),
            qPrintable(out.left(300)));
        // The largest child so far: these rows come before any client is started, the smaller first.
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        qInfo("%s: merovantv-tool call peak %ld KiB", QTest::currentDataTag(), usage.ru_maxrss);
        QVERIFY(usage.ru_maxrss < MemoryPeak::ceilingKb);
    }

    void clientSurvivesHostileReplies_data() {
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<QByteArray>("reply");
        const int answer = int(Behaviour::Answer);
        QTest::newRow("debug body 5000 deep") << answer << HostileReplies::deepDebugError();
        QTest::newRow("success 100000 deep") << answer << HostileReplies::deepSuccess();
        QTest::newRow("1 GiB of zeros") << answer << HostileReplies::zeroBomb();
        QTest::newRow("1 GiB of blanks") << answer << HostileReplies::blankBomb();
        QTest::newRow("endless body") << int(Behaviour::Endless) << QByteArray();
        QTest::newRow("1000000 attributes in one element")
            << answer << HostileReplies::manyAttributes(1000000, 1000000);
        QTest::newRow("2000000 attributes") << answer << HostileReplies::manyAttributes(2000000, 1000);
        QTest::newRow("1000000 producers") << answer << HostileReplies::producerList(1000000);
    }
    void clientSurvivesHostileReplies() {
        QFETCH(int, behaviour);
        QFETCH(QByteArray, reply);
        CaptureServer server;
        server.setDefault(Behaviour(behaviour), reply);
        QTemporaryDir data;
        writeHomeStore(data.path());
        ClientProcess client(server.url(), data.path());
        QTRY_VERIFY_WITH_TIMEOUT(!server.requests.isEmpty(), 30000);
        QCOMPARE(server.requests.first().header("Backend-Action"), QByteArray("selectProdutora"));
        if (Behaviour(behaviour) == Behaviour::Endless)
            QTRY_VERIFY_WITH_TIMEOUT(server.endlessLeft, 30000); // the client gave the body up
        else
            QTRY_VERIFY_WITH_TIMEOUT(server.allWritten(), 30000);
        QVERIFY2(client.waitIdle(),
                 qPrintable(client.running() ? QStringLiteral("still busy") : client.exitDescription()));
        const qint64 peakKb = client.peakKb();
        qInfo("%s: %lld bytes sent, client peak %lld KiB", QTest::currentDataTag(),
              Behaviour(behaviour) == Behaviour::Endless ? server.endlessBytes : qint64(reply.size()),
              peakKb);
        QVERIFY(client.running());
        QVERIFY2(peakKb > 0 && peakKb < MemoryPeak::ceilingKb, qPrintable(QString::number(peakKb)));
    }

    // As many producers as the limits let through: read and listed, linearly (the client is done within
    // the wait), without a crash, and inside the same memory ceiling.
    void clientListsAReplyAtTheLimits() {
        const qint64 items = HostileReplies::mostProducers();
        CaptureServer server;
        server.setDefault(Behaviour::Answer, HostileReplies::producerList(items));
        QTemporaryDir data;
        writeHomeStore(data.path());
        ClientProcess client(server.url(), data.path());
        QTRY_VERIFY_WITH_TIMEOUT(!server.requests.isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(server.allWritten(), 30000);
        QVERIFY2(client.waitIdle(),
                 qPrintable(client.running() ? QStringLiteral("still busy") : client.exitDescription()));
        const qint64 peakKb = client.peakKb();
        qInfo("%lld producers: client peak %lld KiB", items, peakKb);
        QVERIFY(client.running());
        QVERIFY2(peakKb > 0 && peakKb < MemoryPeak::ceilingKb, qPrintable(QString::number(peakKb)));
    }

    // A store the client cannot use: it says why on standard error and starts on defaults at once,
    // without blocking or reading for ever. A file it may not read is left as it is.
    void clientStartsBesideAStoreItCannotUse_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("fifo") << "fifo"
                              << "is not a regular file";
        QTest::newRow("link to /dev/zero") << "zero"
                                           << "is not a regular file";
        QTest::newRow("no permission") << "forbidden"
                                       << "cannot be opened (Permission denied)";
    }
    void clientStartsBesideAStoreItCannotUse() {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        CaptureServer server;
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QString path = data.path() + QStringLiteral("/kest_login.json");
        const QByteArray stored = R"({"usuario":"ana","nr_versao_assistente":"1.0"})";
        QStringList launcher;
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "zero") {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(stored);
            file.close();
            QVERIFY(file.setPermissions({}));
            QVERIFY(::chmod(QFile::encodeName(data.path()).constData(), 0777) == 0);
            launcher = ClientProcess::withoutFileOverride();
        }
        ClientProcess client(server.url(), data.path(), launcher);
        QTRY_VERIFY2_WITH_TIMEOUT(client.errorOutput().contains(said) || !client.running(),
                                  qPrintable(client.errorOutput()), 30000);
        QVERIFY2(client.waitIdle(),
                 qPrintable(client.running() ? QStringLiteral("still busy") : client.exitDescription()));
        QVERIFY2(client.errorOutput().contains(said), qPrintable(client.errorOutput()));
        const qint64 peakKb = client.peakKb();
        qInfo("%s: client peak %lld KiB", QTest::currentDataTag(), peakKb);
        QVERIFY(peakKb < MemoryPeak::ceilingKb);
        if (kind == "forbidden") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly)); // as the test's own user
            QCOMPARE(file.readAll(), stored);
            QCOMPARE(QDir(data.path()).entryList(QDir::Files | QDir::System).size(), 1);
        } else {
            QVERIFY(QDir(data.path()).entryList(QDir::System).filter(".unreadable-").size() == 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestHostileClient)
#include "tst_hostileclient.moc"
