// bench_backend_call: one BackendCall round trip (form encoding, zlib both ways, XML parsing, the
// response) against its peer, a bare QNetworkAccessManager POST of the same bytes with the same headers
// to the same merovantv-demo, reading the reply bytes only. Prints the ratio of the two.
#include "BenchDemo.h"
#include "communication/BackendCall.h"
#include "communication/BackendForm.h"
#include "communication/BackendReply.h"
#include "communication/Zlib.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {
const QVariantMap PARAMETERS{{"versaoMobile", "1.0.3"},
                             {"cd_idioma_preferencia", "1"},
                             {"usuario", "demo"},
                             {"senha", "fe01ce2a7fbac8fafaed7c982a04e229"},
                             {"senha_acesso_temporario", ""},
                             {"cd_rede_produtora", ""},
                             {"descricao", "    "}};
const QString ACTION = QStringLiteral("selectFiltroProdutora");

void backendCall(benchmark::State& state) {
    for (auto _ : state) {
        QEventLoop loop;
        bool ok = false;
        BackendCall call(QStringLiteral("Conteudo"), ACTION, [&](const BackendResponsePtr& response) {
            ok = response->success() && !response->body().firstChildElement("lista_produtora").isNull();
            loop.quit();
        });
        call.parameters = PARAMETERS;
        call.send();
        loop.exec();
        if (!ok) {
            state.SkipWithError("the call failed");
            return;
        }
    }
}

// The request BackendCall sends, made once: the same fields, compressed, with the same headers.
QNetworkRequest bareRequest(QByteArray& body) {
    QVariantMap values = PARAMETERS;
    values.insert(QStringLiteral("mrvclient"), QStringLiteral("x"));
    body = Zlib::compress(BackendForm::encode(BackendForm::fieldsOf(values)));
    QNetworkRequest request{QUrl(BackendCall::url)};
    request.setRawHeader("Content-Type", "application/octet-stream");
    request.setRawHeader("Backend-Protocol", "1");
    request.setRawHeader("Backend-Class", "mobile.Conteudo");
    request.setRawHeader("Backend-Action", ACTION.toLatin1());
    request.setRawHeader("Backend-Timeout", "30");
    request.setRawHeader("Backend-CallCode", "1xzzyzzzyzzzy");
    request.setRawHeader("Backend-ClosedCallCodes", "");
    return request;
}

void barePost(benchmark::State& state) {
    QByteArray body;
    const QNetworkRequest request = bareRequest(body);
    for (auto _ : state) {
        QEventLoop loop;
        QNetworkReply* reply = BackendCall::network()->post(request, body);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray bytes = reply->readAll();
        benchmark::DoNotOptimize(bytes.constData());
        const bool ok = reply->error() == QNetworkReply::NoError && !bytes.isEmpty();
        delete reply;
        if (!ok) {
            state.SkipWithError("the post failed");
            return;
        }
    }
}

// The peer with the call's own work done inline (encode, compress, inflate, parse), to tell that work
// from the call object's machinery.
void bareWithWork(benchmark::State& state) {
    QByteArray body;
    QNetworkRequest request = bareRequest(body);
    QVariantMap values = PARAMETERS;
    values.insert(QStringLiteral("mrvclient"), QStringLiteral("x"));
    for (auto _ : state) {
        QEventLoop loop;
        const QByteArray b = Zlib::compress(BackendForm::encode(BackendForm::fieldsOf(values)));
        QNetworkReply* reply = BackendCall::network()->post(request, b);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray bytes = reply->readAll();
        QString extra;
        auto r = BackendReply::read(bytes, 1, extra);
        benchmark::DoNotOptimize(r);
        delete reply;
    }
}
BENCHMARK(bareWithWork)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5);

// The service's first calls are slower (its workers, caches and connections start up).
void warmUp() {
    for (int i = 0; i < 300; ++i) {
        QEventLoop loop;
        BackendCall call(QStringLiteral("Conteudo"), ACTION, [&](const BackendResponsePtr&) { loop.quit(); });
        call.send(PARAMETERS);
        loop.exec();
    }
}

// Keeps the mean time per iteration of each benchmark, to print the ratio after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    double median(const std::string& name) const {
        auto found = times.find(name);
        if (found == times.end() || found->second.empty())
            return 0;
        std::vector<double> sorted = found->second;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    std::map<std::string, std::vector<double>> times;
};
} // namespace

BENCHMARK(barePost)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(backendCall)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::unique_ptr<DemoProcess> demo = BenchDemo::start();
    if (!demo)
        return 1;

    // Runs interleaved by default, so that a slow spell of the machine or the service hits every
    // benchmark alike.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    warmUp();
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double call = reporter.median("backendCall");
    const double bare = reporter.median("barePost");
    if (call > 0 && bare > 0)
        std::printf("ratio backendCall / barePost (median of repetitions) = %.3f (goal < 1.15)\n",
                    call / bare);
    benchmark::Shutdown();
    return 0;
}
