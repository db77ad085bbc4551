// bench_midia: the on-demand player's start (toca to the first picture) and seek-to-resume (the
// slider released to the first picture at the new place), each against its peer, the floor of the
// fixed waits on its path: a 300 ms feed pass for every piece fetched and appended on the way and one
// for the first request (plus a worker's 10 ms job delay), and for a seek the 200 ms after seek done.
// Real player, headless engine, merovantv-demo on loopback (started here). Medians of 10 runs; our
// own work is the time above the floor.
#include "BenchDemo.h"
#include "communication/BackendCall.h"
#include "components/PlayerMidia.h"
#include "framework/util/FileAddress.h"
#include "platform/video/VideoStream.h"
#include "tv/player/midia/MidiaDownloader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>

namespace {
// One viewing: the time to the first picture after a mark, and the pieces appended on the way.
class Viewing {
public:
    Viewing() {
        m_player.setHeadless(true);
        QObject::connect(&m_player, &PlayerMidia::streamChanged, &m_player, [this] {
            if (VideoStream* stream = m_player.stream())
                QObject::connect(stream, &VideoStream::framePresented, &m_player, [this] {
                    if (m_fed)
                        ++m_frames;
                });
        });
        QObject::connect(&m_player, &PlayerMidia::pieceAppended, &m_player, [this](int n) {
            // After a seek only what its own feed appends counts: until then the old feed goes on,
            // into a buffer the seek drops.
            if (m_player.seeks() < m_seeksAfterMark)
                return;
            // Pictures count from the first piece the mark's own feed appends (a seek's old ones are
            // not the picture asked for).
            m_fed = true;
            if (m_frames == m_framesAtMark)
                m_lastAppendMs = double(m_timer.nsecsElapsed()) / 1e6;
            if (!m_inMemoryAtMark.contains(n))
                ++m_fetchedAndAppended;
        });
    }
    ~Viewing() {
        m_player.kill();
        QTest::qWait(20);
    }

    PlayerMidia& player() { return m_player; }

    // seeking: the mark is a slider release, which seeks twice.
    void mark(bool seeking = false) {
        m_seeksAfterMark = m_player.seeks() + (seeking ? 2 : 0);
        m_fed = false;
        m_timer.start();
        m_framesAtMark = m_frames;
        m_fetchedAndAppended = 0;
        m_inMemoryAtMark.clear();
        for (int n : m_player.pieceTable().numbers())
            if (m_player.pieceArrived(n))
                m_inMemoryAtMark.insert(n);
    }
    // Milliseconds from the mark to a picture near seconds (any picture when seconds < 0); -1 after 20 s.
    double untilPicture(double seconds = -1) {
        while (m_timer.elapsed() < 20000) {
            if (m_frames > m_framesAtMark &&
                (seconds < 0 || std::fabs(m_player.elapsedSeconds() - seconds) < 5))
                return double(m_timer.nsecsElapsed()) / 1e6;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        return -1;
    }
    int fetchedAndAppended() const { return m_fetchedAndAppended; }
    // The last append before the picture, from the mark.
    double lastAppendMs() const { return m_lastAppendMs; }

private:
    PlayerMidia m_player;
    QElapsedTimer m_timer;
    qint64 m_frames = 0;
    qint64 m_framesAtMark = 0;
    int m_fetchedAndAppended = 0;
    int m_seeksAfterMark = 0;
    bool m_fed = false;
    double m_lastAppendMs = 0;
    QSet<int> m_inMemoryAtMark;
};

double feedFloor(int fetched) {
    return double(PlayerMidia::FEED_MS) * (fetched + 1) + (fetched > 0 ? MidiaDownloader::JOB_DELAY_MS : 0);
}

void start(benchmark::State& state, const char* code) {
    double floorSum = 0;
    for (auto _ : state) {
        Viewing viewing;
        viewing.mark();
        viewing.player().tocaCodigo(QString::fromLatin1(code));
        const double ms = viewing.untilPicture();
        if (ms < 0) {
            state.SkipWithError("no picture");
            return;
        }
        const double floor = feedFloor(viewing.fetchedAndAppended());
        floorSum += floor;
        state.SetIterationTime(ms / 1000);
    }
    state.counters["floor_ms"] = floorSum / double(state.iterations());
}

// Seeks over a span of the medium, far from each other.
void seekResume(benchmark::State& state, const char* code, int span) {
    Viewing viewing;
    viewing.player().tocaCodigo(QString::fromLatin1(code));
    viewing.mark();
    if (viewing.untilPicture() < 0) {
        state.SkipWithError("no picture");
        return;
    }
    QTest::qWait(1000);
    double floorSum = 0;
    // On through the repetitions, so that every seek goes somewhere else.
    static std::map<std::string, int> seekCount;
    int& i = seekCount[code];
    for (auto _ : state) {
        const double to = 3 + (i++ * 7 * span / 30) % (span - 6);
        viewing.mark(true);
        viewing.player().hs_time_change(to);
        const double ms = viewing.untilPicture(to);
        if (ms < 0) {
            state.SkipWithError("no picture after the seek");
            return;
        }
        // The seek's feed passes run every 300 ms from 200 ms after seek done: the floor is the pass
        // that appended the last piece the picture waited for.
        const double pass = std::max(1.0, std::round((viewing.lastAppendMs() - PlayerMidia::SEEK_DELAY_MS) /
                                                     double(PlayerMidia::FEED_MS)));
        const double floor = PlayerMidia::SEEK_DELAY_MS + PlayerMidia::FEED_MS * pass;
        floorSum += floor;
        state.SetIterationTime(ms / 1000);
        QTest::qWait(300);
    }
    state.counters["floor_ms"] = floorSum / double(state.iterations());
}

// Keeps every run's time and floor, to print the medians and our own work above the floor.
class FloorReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                auto& entry = results[run.run_name.str()];
                entry.first.push_back(run.GetAdjustedRealTime());
                entry.second.push_back(run.counters.at("floor_ms"));
            }
        ConsoleReporter::ReportRuns(runs);
    }
    static double median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    }
    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> results;
};
} // namespace

BENCHMARK_CAPTURE(start, 201_mp4, "201")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10);
BENCHMARK_CAPTURE(start, 202_flv, "202")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10);
// Within a short medium (pieces mostly in memory after a few seeks), and over a two-hour one (never).
BENCHMARK_CAPTURE(seekResume, 201_mp4, "201", 30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10);
BENCHMARK_CAPTURE(seekResume, 202_flv, "202", 30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10);
BENCHMARK_CAPTURE(seekResume, 204_mp4_long, "204", 7200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10);
BENCHMARK_CAPTURE(seekResume, 205_flv_long, "205", 7200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::unique_ptr<DemoProcess> demo = BenchDemo::start();
    if (!demo)
        return 1;
    FileAddress::backendUrl = demo->backendUrl();
    {
        // The service makes its media on first use: not part of any run.
        Viewing warm;
        warm.player().tocaCodigo(QStringLiteral("201"));
        warm.mark();
        warm.untilPicture();
        Viewing warmFlv;
        warmFlv.player().tocaCodigo(QStringLiteral("202"));
        warmFlv.mark();
        warmFlv.untilPicture();
    }
    benchmark::Initialize(&argc, argv);
    FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [name, values] : reporter.results) {
        const double time = FloorReporter::median(values.first);
        const double floor = FloorReporter::median(values.second);
        std::printf("%s: median %.1f ms, floor %.1f ms, own work %.1f ms (goal < 300 ms)\n", name.c_str(),
                    time, floor, time - floor);
    }
    benchmark::Shutdown();
    return 0;
}
