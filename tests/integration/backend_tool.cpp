// merovantv-tool call against merovantv-demo: its output and exit status.
#include "DemoProcess.h"
#include "ToolRun.h"

#include <QtTest>

namespace {
using Run = ToolRun;
// The time limit stops a tool that hangs from blocking the whole test run.
Run tool(const QStringList& args) {
    return ToolRun::run(args, 30000);
}
} // namespace

// There is no init() here to reset the service between tests. A test that sets a fault therefore
// clears it right after the tool has run and before its checks, because a failed check returns at
// once and would leave the fault on for the next test.
class BackendTool : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoProcess> m_demo;

private slots:
    void initTestCase() {
        m_demo = std::make_unique<DemoProcess>();
        QVERIFY2(m_demo->isRunning(), qPrintable(m_demo->error()));
    }

    void languages() {
        const Run run =
            tool({"call", "--backend", m_demo->backendUrl(), "selectFiltroIdioma", "versaoMobile=1.0"});
        QCOMPARE(run.status, 0);
        // Dropping empty parts removes the one after the final line break, so the count of 2 means
        // "ok" and the reply's XML on a single line.
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), QStringLiteral("ok"));
        for (const char* name : {"Português", "English", "Español"})
            QVERIFY2(lines.last().contains(QString::fromUtf8(name)), qPrintable(lines.last()));
        QVERIFY(lines.last().startsWith("<resposta><body>"));
    }

    void textFormatAndParameters() {
        const Run run = tool({"call", "--text", "--backend", m_demo->backendUrl(), "validaAcessoTemporario",
                              "senha_acesso_temporario=EXPIRED1"});
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.contains("acessoValido=\"2\""));
        QCOMPARE(m_demo->lastCall().value("format").toInt(), 0);
    }

    // A call that fails exits with 1 and prints "error", the code and the message; status 2 is
    // kept for bad arguments, as usage() checks.
    void unknownAction() {
        const Run run = tool({"call", "--backend", m_demo->backendUrl(), "naoExiste"});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.out.startsWith("error -1: "), qPrintable(run.out));
    }

    void errorWithExtraInformation() {
        QVERIFY(m_demo->setFaults("backend.garbage=true"));
        const Run run =
            tool({"call", "--tries", "2", "--backend", m_demo->backendUrl(), "selectFiltroIdioma"});
        QVERIFY(m_demo->clearFaults());
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.startsWith("error -2: A resposta do servidor não pôde ser interpretada.\n"));
        // One "Erro:" for each of the two tries.
        QCOMPARE(run.out.count("Erro:"), 2);
        // The call log is not cleared between tests and also holds earlier calls, so only a lower
        // bound can be checked.
        QCOMPARE(m_demo->calls().size() >= 2, true);
    }

    void timeout() {
        QVERIFY(m_demo->setFaults("backend.delay=3000"));
        // The tool's one-second timeout runs out well before the service's delay of 3000 ms ends.
        const Run run =
            tool({"call", "--timeout", "1", "--backend", m_demo->backendUrl(), "selectFiltroIdioma"});
        QVERIFY(m_demo->clearFaults());
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.startsWith("error -2: Tempo esgotado na comunicação com o servidor."));
    }

    // None of these rows names a backend: the arguments must be rejected on their own account.
    // "semigual" has no '=' and so is not a parameter pair.
    void usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no action") << QStringList{"call"};
        QTest::newRow("bad pair") << QStringList{"call", "selectFiltroIdioma", "semigual"};
        QTest::newRow("bad timeout") << QStringList{"call", "--timeout", "x", "selectFiltroIdioma"};
        QTest::newRow("unknown option") << QStringList{"call", "--nope", "1", "selectFiltroIdioma"};
    }
    void usage() {
        QFETCH(QStringList, args);
        QCOMPARE(tool(args).status, 2);
    }
};

QTEST_GUILESS_MAIN(BackendTool)
#include "backend_tool.moc"
