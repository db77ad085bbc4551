// The video engine over 60 s of 1280x720 25 fps H.264, each measurement beside its peer in the same run:
//  - DecodePath: the engine headless (parsing, queueing, decoding, clocking, handing every frame to the
//    presenter; no colour conversion) against a bare libavcodec decode loop over the same packets;
//    ratio of process CPU time, goal <= 1.15.
//  - SurfaceFrame/shader, SurfaceFrame/software: what putting one decoded frame on the surface costs
//    (process CPU per frame drawn, less a window redrawing a plain rectangle), against converting the
//    frame to RGB at full size on the CPU.
//  - PeakMemory: the engine's peak memory with the stream appended at once and paced.
//  - BytesCopied/live_mp4, live_flv, ondemand_flv: bytes copied per byte received, from the piece as
//    it comes off the network to the decoder's packet, for each kind of stream as the players hand it
//    over; what the player does before the engine is counted here (live pieces go through the live
//    piece reader first, live FLV ones wrapped as an open channel sends them), what the engine does
//    by its own count. The peer is the one copy no path can avoid: into the decoder's padded packet.
//    ondemand_flv_behind_marker: the on-demand pieces appended from behind their marker instead of
//    cut (appendBytes(piece, 1)), so that the player copies nothing.
// Surface and memory figures come from child runs of this program (one platform per process).
#include "BareDecodeLoop.h"
#include "BenchStream.h"
#include "platform/time/ManualTimeSource.h"
#include "platform/video/SoftwareFrameScaler.h"
#include "platform/video/VideoConnection.h"
#include "platform/video/VideoStream.h"
#include "platform/video/VideoSurface.h"
#include "tv/player/canal/CanalPieceReader.h"
#include "tv/util/flv/FLVConverter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QSGSimpleRectNode>
#include <QStandardPaths>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>
#include <functional>
#include <iostream>
#include <optional>

namespace {

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct EngineRun {
    qint64 frames = 0;
    bool failed = false;
    qint64 copied = 0; // by the engine, from appendBytes to the decoders' packets
};

// The engine's bytes, one piece after another (each appended from `from` on); nothing once they are
// all handed over.
struct Piece {
    QByteArray bytes;
    qsizetype from = 0;
};
using PieceSource = std::function<std::optional<Piece>()>;

PieceSource chunksOf(const QByteArray& flv) {
    constexpr qsizetype kChunk = 64 * 1024;
    return [&flv, at = qsizetype(0)]() mutable -> std::optional<Piece> {
        if (at >= flv.size())
            return std::nullopt;
        at += kChunk;
        return Piece{flv.mid(at - kChunk, kChunk)};
    };
}

// Plays the whole stream headless on a manual clock, as fast as decoding goes. Paced: appends only
// while less than five seconds are buffered, as the players do.
EngineRun runEngine(const PieceSource& next, bool paced) {
    ManualTimeSource clock;
    TimeSource::setInstance(&clock);
    EngineRun result;
    {
        VideoConnection connection;
        connection.setHeadless(true);
        connection.connect();
        clock.advance();
        VideoStream stream(&connection);
        bool done = false;
        QObject::connect(&stream, &VideoStream::bufferEmpty, [&] { done = true; });
        QObject::connect(&stream, &VideoStream::streamFailed, [&] { done = result.failed = true; });
        stream.setBufferTime(1.0);
        stream.play();
        bool ended = false;
        while (!done) {
            while (!ended && (!paced || stream.bufferLength() < 5.0)) {
                const std::optional<Piece> piece = next();
                if (!piece) {
                    stream.appendAction(VideoStream::AppendAction::EndSequence);
                    ended = true;
                    break;
                }
                stream.appendBytes(piece->bytes, piece->from);
            }
            clock.advance(10);
        }
        result.frames = stream.framesPresented();
        result.copied = stream.copiedBytes();
    }
    TimeSource::setInstance(nullptr);
    return result;
}

// --- child runs

QHash<QString, double> runChild(const QStringList& args, const QStringList& environment, bool underXvfb) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& pair : environment)
        env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    child.setProcessEnvironment(env);
    const QString self = QCoreApplication::applicationFilePath();
    if (underXvfb)
        child.start(QStringLiteral("xvfb-run"),
                    QStringList{"-a", "-s", "-screen 0 1280x800x24", self} + args);
    else
        child.start(self, args);
    child.waitForFinished(600'000);
    QHash<QString, double> values;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), line.mid(eq + 1).toDouble());
    }
    return values;
}

qint64 statusKb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    return 0;
}

int childMemory(bool paced) {
    const QByteArray flv = benchstream::bytes();
    const qint64 before = statusKb("VmRSS:");
    const EngineRun run = runEngine(chunksOf(flv), paced);
    const qint64 peak = statusKb("VmHWM:");
    std::cout << "frames=" << run.frames << "\n"
              << "input_mb=" << flv.size() / 1048576.0 << "\n"
              << "peak_above_input_mb=" << (peak - before) / 1024.0 << "\n";
    return 0;
}

// A full-window rectangle that changes colour on every frame: the render loop's own cost.
class FlatItem : public QQuickItem {
public:
    explicit FlatItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }
    int frame = 0;

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override {
        auto* node = old ? static_cast<QSGSimpleRectNode*>(old) : new QSGSimpleRectNode;
        node->setRect(boundingRect());
        node->setColor(frame % 2 ? QColor(20, 20, 20) : QColor(40, 40, 40));
        return node;
    }
};

// Process CPU per frame while `change` makes the window draw a new frame each time.
double cpuPerSwappedFrame(QQuickWindow& window, int frames, const std::function<void(int)>& change) {
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    const double start = processCpuSeconds();
    for (int i = 0; i < frames; ++i) {
        change(i);
        guard.start(2000);
        loop.exec();
    }
    return (processCpuSeconds() - start) / frames * 1000.0;
}

int childSurface() {
    constexpr int kKept = 50;
    constexpr int kFrames = 300;
    const benchstream::Packets packets = benchstream::videoPackets(benchstream::bytes());
    std::vector<VideoFrame> pictures;
    BareDecodeLoop::run(packets, [&](const AVFrame* frame) {
        if (int(pictures.size()) < kKept)
            pictures.emplace_back(AvFramePtr(av_frame_clone(frame)), 0);
    });

    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(800, 450); // a phone's landscape screen, 16:9
    auto* flat = new FlatItem(window.contentItem());
    flat->setSize(QSizeF(800, 450));
    window.show();
    while (!window.isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double baseline = cpuPerSwappedFrame(window, kFrames, [&](int i) {
        flat->frame = i;
        flat->update();
    });
    flat->setVisible(false);
    auto* surface = new VideoSurface(window.contentItem());
    surface->setSize(QSizeF(800, 450));
    const double drawing = cpuPerSwappedFrame(
        window, kFrames, [&](int i) { surface->showFrame(pictures[size_t(i) % pictures.size()]); });

    const auto convertEach = [&](QSize size) {
        SoftwareFrameScaler scaler;
        const double start = processCpuSeconds();
        for (int i = 0; i < kFrames; ++i)
            scaler.scale(pictures[size_t(i) % pictures.size()], size);
        return (processCpuSeconds() - start) / kFrames * 1000.0;
    };
    const double fullSizeRgb = convertEach(QSize(benchstream::kWidth, benchstream::kHeight));
    const double surfaceSizeRgb = convertEach(QSize(800, 450));

    std::cout << "shader=" << (surface->lastPath() == VideoSurface::Path::Shader ? 1 : 0) << "\n"
              << "frame_cpu_ms=" << drawing << "\n"
              << "baseline_cpu_ms=" << baseline << "\n"
              << "surface_cpu_ms=" << drawing - baseline << "\n"
              << "paint_node_ms="
              << surface->drawNanoseconds() / 1e6 / qMax<qint64>(1, surface->picturesDrawn()) << "\n"
              << "full_size_rgb_ms=" << fullSizeRgb << "\n"
              << "surface_size_rgb_ms=" << surfaceSizeRgb << "\n";
    return 0;
}

// --- benchmarks

void BM_DecodePath(benchmark::State& state) {
    const QByteArray flv = benchstream::bytes();
    const benchstream::Packets packets = benchstream::videoPackets(flv);
    double bare = 0, engine = 0;
    qint64 frames = 0;
    int bareFrames = 0;
    for (auto _ : state) {
        const double t0 = processCpuSeconds();
        bareFrames = BareDecodeLoop::run(packets);
        const double t1 = processCpuSeconds();
        const EngineRun run = runEngine(chunksOf(flv), false);
        const double t2 = processCpuSeconds();
        if (run.failed || run.frames != bareFrames)
            state.SkipWithError("the engine did not present every frame");
        frames = run.frames;
        bare += t1 - t0;
        engine += t2 - t1;
        state.SetIterationTime(t2 - t1);
    }
    const double n = double(state.iterations());
    state.counters["frames"] = double(frames);
    state.counters["bare_cpu_s"] = bare / n;
    state.counters["engine_cpu_s"] = engine / n;
    state.counters["bare_ms_per_frame"] = bare / n / bareFrames * 1000.0;
    state.counters["engine_ms_per_frame"] = engine / n / double(qMax<qint64>(1, frames)) * 1000.0;
    state.counters["ratio_engine_to_bare"] = engine / bare;
}
BENCHMARK(BM_DecodePath)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SurfaceFrame(benchmark::State& state, bool shader) {
    QHash<QString, double> values;
    for (auto _ : state) {
        if (shader) {
            const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
            values = runChild({"--child-surface"}, {"QT_QPA_PLATFORM=xcb"},
                              !display && !QStandardPaths::findExecutable("xvfb-run").isEmpty());
        } else {
            values = runChild({"--child-surface"}, {"QT_QPA_PLATFORM=offscreen"}, false);
        }
        state.SetIterationTime(values.value("surface_cpu_ms") / 1000.0);
    }
    if (values.isEmpty() || (shader && values.value("shader") != 1.0)) {
        state.SkipWithError(shader ? "no OpenGL surface (no display and no xvfb-run?)"
                                   : "the child run failed");
        return;
    }
    for (const char* key : {"frame_cpu_ms", "baseline_cpu_ms", "surface_cpu_ms", "paint_node_ms",
                            "full_size_rgb_ms", "surface_size_rgb_ms"})
        state.counters[key] = values.value(QLatin1String(key));
    state.counters["surface_to_full_size_rgb"] =
        values.value("surface_cpu_ms") / values.value("full_size_rgb_ms");
}
BENCHMARK_CAPTURE(BM_SurfaceFrame, shader, true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SurfaceFrame, software, false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_PeakMemory(benchmark::State& state, bool paced) {
    QHash<QString, double> values;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        values = runChild({"--child-memory", paced ? "paced" : "whole"}, {}, false);
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);
    }
    if (values.value("frames") <= 0) {
        state.SkipWithError("the child run failed");
        return;
    }
    state.counters["frames"] = values.value("frames");
    state.counters["input_mb"] = values.value("input_mb");
    state.counters["peak_above_input_mb"] = values.value("peak_above_input_mb");
    // One decoded 1280x720 4:2:0 picture.
    state.counters["frame_mb"] = benchstream::kWidth * benchstream::kHeight * 1.5 / 1048576.0;
}
BENCHMARK_CAPTURE(BM_PeakMemory, appended_whole, false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_PeakMemory, appended_paced, true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
// --- bytes copied

quint32 be24(const char* p) {
    const auto* u = reinterpret_cast<const uchar*>(p);
    return (quint32(u[0]) << 16) | (quint32(u[1]) << 8) | u[2];
}

// A live FLV channel's pieces: the head (file header, sequence headers), then one piece per group of
// pictures, each made of whole tags.
QList<QByteArray> livePieces(const QByteArray& flv) {
    constexpr qsizetype kFileStart = 13, kTagHeader = 11, kTrailer = 4;
    QList<QByteArray> pieces;
    qsizetype pieceStart = 0;
    for (qsizetype at = kFileStart; at + kTagHeader <= flv.size();) {
        const char* tag = flv.constData() + at;
        const qsizetype body = be24(tag + 1);
        const bool keyPicture = tag[0] == 9 && (uchar(tag[kTagHeader]) >> 4) == 1 && tag[kTagHeader + 1] == 1;
        if (keyPicture && at > pieceStart) {
            pieces.append(flv.mid(pieceStart, at - pieceStart));
            pieceStart = at;
        }
        at += kTagHeader + body + kTrailer;
    }
    pieces.append(flv.mid(pieceStart));
    return pieces;
}

// Live FLV pieces as an open channel sends them: each behind the flags and its information text.
QList<QByteArray> openChannelBodies(const QList<QByteArray>& payloads) {
    const QByteArray info = QByteArrayLiteral("1704067200000\n2000\nNot\xC3\xADcias");
    QList<QByteArray> bodies;
    for (const QByteArray& payload : payloads) {
        QByteArray body;
        body.reserve(4 + info.size() + payload.size());
        body += char(CanalPieceReader::OPEN_MAGIC);
        body += char(bodies.isEmpty() ? 1 : 0); // the first piece opens the stream
        body += char(info.size() >> 8);
        body += char(info.size() & 0xFF);
        body += info + payload;
        bodies.append(body);
    }
    return bodies;
}

// An on-demand FLV file's pieces as the service sends them: the file cut every 65000 bytes, wherever
// that falls, each piece behind its one-byte marker.
QList<QByteArray> onDemandPieces(const QByteArray& flv) {
    constexpr qsizetype kPieceSize = 65000;
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < flv.size(); at += kPieceSize)
        pieces.append(char(0xF1) + flv.mid(at, kPieceSize));
    return pieces;
}

qint64 copiedUnlessShared(const QByteArray& out, const void* in) {
    return out.constData() == in ? 0 : out.size();
}

// What the live piece reader made of a body: no copy when its bytes lie within the body.
qint64 copiedUnlessWithin(const QByteArray& out, const QByteArray& body) {
    const char* at = out.constData();
    return at >= body.constData() && at < body.constData() + body.size() ? 0 : out.size();
}

struct CopyCount {
    qint64 received = 0;
    qint64 byPlayer = 0;
    EngineRun run;
};

enum class Handover { LiveMp4, LiveFlv, OnDemandFlv, OnDemandFlvBehindMarker };

// A live piece as the downloader hands it to the player: unwrapped by the reader, whose copy counts
// as the player's.
CanalPiecePtr unwrapped(LivePieceName::Kind kind, qint32 number, const QByteArray& body, CopyCount& count) {
    CanalPiecePtr piece = CanalPieceReader::read(kind, number, body).piece;
    if (piece && piece->bytes)
        count.byPlayer += copiedUnlessWithin(*piece->bytes, body);
    return piece;
}

// Feeds `pieces` as the player of `kind` hands them over, counting the bytes it copies on the way.
CopyCount countCopies(const QList<QByteArray>& pieces, Handover kind) {
    CopyCount count;
    for (const QByteArray& piece : pieces)
        count.received += piece.size();
    FLVConverter converter;
    qsizetype next = 0;
    count.run = runEngine(
        [&]() -> std::optional<Piece> {
            if (next >= pieces.size())
                return std::nullopt;
            const qint32 number = qint32(next);
            const QByteArray& piece = pieces[next++];
            switch (kind) {
            case Handover::LiveFlv: {
                const CanalPiecePtr live = unwrapped(LivePieceName::Kind::OpenChannel, number, piece, count);
                if (!live)
                    return std::nullopt;
                return Piece{*live->bytes, live->payloadStart};
            }
            case Handover::LiveMp4: {
                // The converter writes every byte it answers: the samples come out of the mdat.
                const CanalPiecePtr live = unwrapped(LivePieceName::Kind::Mp4, number, piece, count);
                if (!live)
                    return std::nullopt;
                ByteBuffer input = ByteBuffer(*live->bytes)
                                       .sliced(live->payloadStart, live->bytes->size() - live->payloadStart);
                const ByteBuffer flv = converter.convert(input);
                const QByteArray bytes = flv.toByteArray();
                count.byPlayer += flv.length() + copiedUnlessShared(bytes, flv.data());
                return Piece{bytes};
            }
            case Handover::OnDemandFlv: {
                // The on-demand player strips the marker with mid(1).
                const QByteArray bytes = piece.mid(1);
                count.byPlayer += copiedUnlessShared(bytes, piece.constData() + 1);
                return Piece{bytes};
            }
            case Handover::OnDemandFlvBehindMarker:
                // The piece as it came, appended from behind its marker.
                return Piece{piece, 1};
            }
            return std::nullopt;
        },
        true);
    return count;
}

void BM_BytesCopied(benchmark::State& state, Handover kind) {
    const QList<QByteArray> pieces = kind == Handover::LiveMp4 ? benchstream::mp4Pieces()
                                     : kind == Handover::LiveFlv
                                         ? openChannelBodies(livePieces(benchstream::bytes()))
                                         : onDemandPieces(benchstream::bytes());
    CopyCount count;
    for (auto _ : state) {
        const double t0 = processCpuSeconds();
        count = countCopies(pieces, kind);
        state.SetIterationTime(processCpuSeconds() - t0);
    }
    if (count.run.failed || count.run.frames == 0) {
        state.SkipWithError("the engine did not play the stream");
        return;
    }
    const double received = double(count.received);
    state.counters["pieces"] = double(pieces.size());
    state.counters["frames"] = double(count.run.frames);
    state.counters["received_mb"] = received / 1048576.0;
    state.counters["player_copies_per_byte"] = double(count.byPlayer) / received;
    state.counters["engine_copies_per_byte"] = double(count.run.copied) / received;
    state.counters["copies_per_byte"] = double(count.byPlayer + count.run.copied) / received;
}
BENCHMARK_CAPTURE(BM_BytesCopied, live_mp4, Handover::LiveMp4)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BytesCopied, live_flv, Handover::LiveFlv)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BytesCopied, ondemand_flv, Handover::OnDemandFlv)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BytesCopied, ondemand_flv_behind_marker, Handover::OnDemandFlvBehindMarker)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (args.value(0) == QLatin1String("--child-surface")) {
        QGuiApplication app(argc, argv);
        return childSurface();
    }
    QCoreApplication app(argc, argv);
    if (args.value(0) == QLatin1String("--child-memory"))
        return childMemory(args.value(1) == QLatin1String("paced"));
    // The streams are made before any measurement.
    benchstream::path();
    benchstream::mp4Pieces();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
