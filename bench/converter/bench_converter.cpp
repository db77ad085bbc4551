// Converter throughput (megabytes of fragmented MP4 in per second) over the pieces of a 60-second
// 1280x720 stream, against libavformat remuxing the same pieces to FLV in memory and against a
// plain memcpy of the same bytes. The ratios are printed at the end of the run.
#include "LibavformatRemuxer.h"
#include "MediaGen.h"
#include "tv/util/flv/FLVConverter.h"

#include <benchmark/benchmark.h>

#include <QMap>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
}

namespace {

struct Stream {
    QList<QByteArray> pieces;
    qint64 bytes = 0;
};

// Generated on the first call and kept, so the three benchmarks and the printed summary all use
// the same bytes.
const Stream& stream() {
    static const Stream made = [] {
        mediagen::Options options;
        options.seconds = 60;
        options.width = 1280;
        options.height = 720;
        options.videoBitrateKbps = 2500;
        QString error;
        const auto media = mediagen::makeFragmentedMp4(options, &error);
        if (!media) {
            std::fprintf(stderr, "mediagen: %s\n", qPrintable(error));
            // Without input there is nothing to measure, so the whole run ends.
            std::exit(1);
        }
        Stream s;
        // The initialization piece goes first; the fragments after it cannot be read without it.
        s.pieces = {media->init};
        s.pieces += media->fragments;
        for (const QByteArray& piece : s.pieces)
            s.bytes += piece.size();
        return s;
    }();
    return made;
}

void BM_FLVConverter(benchmark::State& state) {
    const Stream& s = stream();
    for (auto _ : state) {
        // A new converter for each pass, since each pass starts again at the initialization piece.
        FLVConverter converter;
        qint64 out = 0;
        for (const QByteArray& piece : s.pieces) {
            ByteBuffer input(piece);
            out += converter.convert(input).length();
        }
        benchmark::DoNotOptimize(out);
    }
    // Counts the MP4 bytes taken in, not the FLV bytes produced. The other two benchmarks count
    // the same way, which makes the rates comparable: 20000000 bytes passed 10 times in 2 seconds
    // give 100 MB/s.
    state.SetBytesProcessed(state.iterations() * s.bytes);
}

void BM_LibavformatRemux(benchmark::State& state) {
    const Stream& s = stream();
    for (auto _ : state) {
        const QByteArray flv = LibavformatRemuxer::remux(s.pieces);
        // An empty result is the remuxer's sign of failure. The skipped run is marked as an error
        // and gets no entry in the ratios.
        if (flv.isEmpty()) {
            state.SkipWithError("libavformat could not remux the pieces");
            break;
        }
        benchmark::DoNotOptimize(flv.constData());
    }
    state.SetBytesProcessed(state.iterations() * s.bytes);
}

void BM_Memcpy(benchmark::State& state) {
    const Stream& s = stream();
    // Allocated once, outside the timed loop, so that the passes measure copying and not
    // allocation.
    QByteArray out(s.bytes, Qt::Uninitialized);
    for (auto _ : state) {
        char* at = out.data();
        for (const QByteArray& piece : s.pieces) {
            std::memcpy(at, piece.constData(), size_t(piece.size()));
            at += piece.size();
        }
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy calls.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * s.bytes);
}

// The function names are also the keys printRatios() looks up; renaming one means changing both
// places.
BENCHMARK(BM_FLVConverter)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LibavformatRemux)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's throughput so that the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Plain table layout, without colour codes.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // SetBytesProcessed creates this counter, and the library has already divided it by
            // the elapsed time when the run is reported.
            const auto rate = run.counters.find("bytes_per_second");
            // function_name leaves out the minimum-time suffix that the table shows, so the plain
            // names match later. A repeated benchmark keeps its last rate.
            if (!run.error_occurred && rate != run.counters.end())
                m_rates[QString::fromStdString(run.run_name.function_name)] = rate->second.value;
        }
    }

    void printRatios() const {
        // A benchmark that was filtered out or failed has no entry and reads as 0. The table line
        // then shows 0.0, and the checks below keep it from being a divisor.
        const double converter = m_rates.value("BM_FLVConverter");
        const double peer = m_rates.value("BM_LibavformatRemux");
        const double copy = m_rates.value("BM_Memcpy");
        std::printf("\ninput: %lld bytes in %lld pieces\n", static_cast<long long>(stream().bytes),
                    static_cast<long long>(stream().pieces.size()));
        std::printf(
            "converter: %.1f MB/s, libavformat remux: %.1f MB/s, memcpy: %.1f MB/s (MB = 10^6 bytes)\n",
            converter / 1e6, peer / 1e6, copy / 1e6);
        // At 900 MB/s against 250 MB/s this prints 3.60, which meets the goal.
        if (peer > 0)
            std::printf("ratio converter / libavformat remux: %.2f (goal >= 3)\n", converter / peer);
        if (copy > 0)
            std::printf("ratio converter / memcpy: %.3f\n", converter / copy);
    }

private:
    QMap<QString, double> m_rates;
};

} // namespace

int main(int argc, char** argv) {
    // Keeps libavformat's informational messages out of the result table.
    av_log_set_level(AV_LOG_ERROR);
    benchmark::Initialize(&argc, argv);
    stream(); // made before any timing
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Comes after the run, because the rates are collected while the benchmarks report.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
