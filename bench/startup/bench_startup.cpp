// Cold start: from the process start to the first frame of the home screen with its favourites listed,
// against merovantv-demo on loopback, each run a new process with the same store. Peer: a bare Qt Quick
// program showing a two-row list (bench_startup_peer), started the same way in the same run.
#include "DemoProcess.h"
#include "util/DadosLocais.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
QString binary(const char* name) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

// Milliseconds from starting the program to its "ready" line; -1 when it never said it.
double timeToReady(const QString& program, const QStringList& arguments) {
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    while (process.waitForReadyRead(20000)) {
        while (process.canReadLine())
            if (process.readLine().startsWith("ready ")) {
                const double ms = double(clock.nsecsElapsed()) / 1e6;
                process.waitForFinished(5000);
                return ms;
            }
    }
    process.kill();
    process.waitForFinished();
    return -1;
}

void BM_ColdStart(benchmark::State& state) {
    DemoProcess demo;
    if (!demo.isRunning()) {
        state.SkipWithError(qPrintable(demo.error()));
        return;
    }
    QTemporaryDir store;
    DadosLocais::setDirectory(store.path());
    DadosLocais::gravar(QStringLiteral("nr_versao_assistente"), QStringLiteral("1.0"));
    DadosLocais::gravar(QStringLiteral("listaProdutorasFavoritos"), QStringList{"11", "12"});
    const QStringList client{"--backend",  demo.backendUrl(), "--site",         demo.baseUrl(),
                             "--data-dir", store.path(),      "--startup-probe"};
    double clientTotal = 0, peerTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        const double peer = timeToReady(binary("bench_startup_peer"), {});
        const double ms = timeToReady(binary("merovantv"), client);
        if (ms < 0 || peer < 0) {
            state.SkipWithError("a program did not report its first frame");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        clientTotal += ms;
        peerTotal += peer;
        ++runs;
    }
    state.counters["client_ms"] = clientTotal / runs;
    state.counters["peer_ms"] = peerTotal / runs;
    state.counters["ratio_vs_bare_quick"] = clientTotal / peerTotal;
    state.counters["goal_ms"] = 800;
}
BENCHMARK(BM_ColdStart)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("MRV_BIN_DIR"))
        qputenv("MRV_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
