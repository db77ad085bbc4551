// merovantv-tool play [--headless] [--report] [--chunk BYTES] FILE.flv: feeds an FLV file through the
// video engine in chunks, in a window with sound, or headless on a manual clock as fast as decoding
// goes. --report prints what the engine reported as key: value lines.
#include "ToolCommand.h"
#include "platform/time/ManualTimeSource.h"
#include "platform/time/TimeSource.h"
#include "platform/video/VideoConnection.h"
#include "platform/video/VideoStream.h"
#include "platform/video/VideoSurface.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>
#include <memory>

namespace {

// Defaults for a run with FILE.flv alone: a window, no report, 65536 bytes per append. An empty
// file name means none was given yet.
struct PlayOptions {
    bool headless = false;
    bool report = false;
    qsizetype chunk = 65536;
    QString file;
};

// Simulated time added per pass of the headless loop. With the stall limit below, 3000 passes in a
// row without a new picture or sound block end the run.
constexpr qint64 kHeadlessStepMs = 10;
// Headless: simulated time without any progress after which the run is given up.
constexpr qint64 kHeadlessStallMs = 30'000;

int usage() {
    QTextStream(stderr) << "usage: merovantv-tool play [--headless] [--report] [--chunk BYTES] FILE.flv\n";
    return 2;
}

// Accepts options and the file name in either order. For "--chunk 4096 a.flv" the ++i consumes
// 4096 as the value, so the loop next sees a.flv. A trailing --chunk with no value falls through
// to the "--" test and is refused, as are an unknown option, a second file name and a chunk that
// is not a positive number.
bool parseOptions(const QStringList& args, PlayOptions& options) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--headless")) {
            options.headless = true;
        } else if (arg == QLatin1String("--report")) {
            options.report = true;
        } else if (arg == QLatin1String("--chunk") && i + 1 < args.size()) {
            bool ok = false;
            options.chunk = args[++i].toLongLong(&ok);
            if (!ok || options.chunk <= 0)
                return false;
        } else if (arg.startsWith(QLatin1String("--")) || !options.file.isEmpty()) {
            return false;
        } else {
            options.file = arg;
        }
    }
    return !options.file.isEmpty();
}

// Collects the engine's notifications in order and knows when playback is over.
class PlayRecorder : public QObject {
public:
    explicit PlayRecorder(VideoStream* stream) : m_stream(stream) {
        // Builds a slot that logs a fixed name. The inner lambda copies this and the pointer, so
        // it outlives note itself; the names must be string literals, because only the pointer is
        // kept.
        const auto note = [this](const char* name) {
            return [this, name] { m_notifications << QLatin1String(name); };
        };
        connect(stream, &VideoStream::playStarted, this, note("playStarted"));
        connect(stream, &VideoStream::bufferFull, this, note("bufferFull"));
        connect(stream, &VideoStream::videoSizeChanged, this, note("videoSizeChanged"));
        connect(stream, &VideoStream::seekStarted, this, note("seekStarted"));
        connect(stream, &VideoStream::bufferEmpty, this, [this] {
            m_notifications << QStringLiteral("bufferEmpty");
            // The buffer may also run dry between chunks, so an empty buffer counts as the end
            // only once feed() has handed over the whole file.
            m_finished = m_fed;
        });
        connect(stream, &VideoStream::streamFailed, this, [this] {
            m_notifications << QStringLiteral("streamFailed");
            // A failure also finishes the run, so that the waiting loops stop; failed() then tells
            // it from a normal end.
            m_failed = m_finished = true;
        });
        connect(stream, &VideoStream::errorReport, this, [this](VideoErrorKind, const QString& text) {
            m_notifications << QStringLiteral("errorReport ") + text;
        });
    }

    // Appends the whole file in chunks, then EndSequence.
    void feed(const QByteArray& bytes, qsizetype chunk) {
        m_stream->play();
        // 150000 bytes with a chunk of 65536 go out as 65536, 65536 and 18928, since mid() stops
        // at the end of the data. A failure reported during an append stops the feeding.
        for (qsizetype at = 0; at < bytes.size() && !m_failed; at += chunk)
            m_stream->appendBytes(bytes.mid(at, chunk));
        // Set before EndSequence, so that a bufferEmpty raised directly by that call already
        // counts as the end.
        m_fed = true;
        m_stream->appendAction(VideoStream::AppendAction::EndSequence);
    }

    bool finished() const { return m_finished; }
    bool failed() const { return m_failed; }

    // Reads the figures from the stream at the time of the call, so the stream must still be
    // alive. The failure line appears only when there is a text for it.
    void print() const {
        QTextStream out(stdout);
        for (const QString& notification : m_notifications)
            out << "notification: " << notification << "\n";
        out << "frames: " << m_stream->framesPresented() << "\n";
        out << "frames skipped: " << m_stream->framesSkipped() << "\n";
        out << "sound blocks: " << m_stream->soundBlocksPlayed() << "\n";
        out << "sound device: " << (m_stream->hasSoundDevice() ? "yes" : "no") << "\n";
        out << "video size: " << m_stream->videoWidth() << "x" << m_stream->videoHeight() << "\n";
        out << "time: " << QString::number(m_stream->time(), 'f', 3) << "\n";
        out << "buffer length: " << QString::number(m_stream->bufferLength(), 'f', 3) << "\n";
        if (!m_stream->failure().isEmpty())
            out << "failure: " << m_stream->failure() << "\n";
    }

private:
    // Not owned. Both callers declare the stream before the recorder, so the recorder is destroyed
    // first.
    VideoStream* m_stream;
    QStringList m_notifications;
    bool m_fed = false;
    bool m_finished = false;
    bool m_failed = false;
};

int playHeadless(const PlayOptions& options, const QByteArray& bytes) {
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so these are
    // static rather than temporaries.
    static int argc = 1;
    static char name[] = "merovantv-tool";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ManualTimeSource clock;
    // Installed before the connection and the stream are built, and taken out only after the inner
    // block has destroyed them, so both live entirely on simulated time.
    TimeSource::setInstance(&clock);
    int status = 1;
    {
        VideoConnection connection;
        connection.setHeadless(true);
        connection.connect();
        clock.advance();
        VideoStream stream(&connection);
        PlayRecorder recorder(&stream);
        recorder.feed(bytes, options.chunk);
        qint64 lastProgress = 0;
        // -1 can't equal a count, so the first pass always registers as progress and starts the
        // stall wait from there.
        qint64 progress = -1;
        while (!recorder.finished() && clock.elapsedMs() - lastProgress < kHeadlessStallMs) {
            clock.advance(kHeadlessStepMs);
            // Pictures and sound blocks are summed, so a file with only one of the two still shows
            // progress.
            const qint64 now = stream.framesPresented() + stream.soundBlocksPlayed();
            if (now != progress) {
                progress = now;
                lastProgress = clock.elapsedMs();
            }
        }
        clock.advance();
        if (options.report)
            recorder.print();
        // Giving up after a stall leaves finished() false and so returns 1, just as a failed
        // stream does.
        status = recorder.finished() && !recorder.failed() ? 0 : 1;
    }
    // The clock is a local, so the global pointer to it must be cleared before this function
    // returns.
    TimeSource::setInstance(nullptr);
    return status;
}

int playInWindow(const PlayOptions& options, const QByteArray& bytes) {
    static int argc = 1;
    static char name[] = "merovantv-tool";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    window.setTitle(QStringLiteral("merovantv-tool play"));
    window.setColor(Qt::black);
    window.resize(640, 360);
    auto* surface = new VideoSurface(window.contentItem());
    // Keeps the surface as large as the window. The signals below fire only on a change, hence the
    // direct call after show() for the initial size.
    const auto fit = [&] { surface->setSize(QSizeF(window.width(), window.height())); };
    QObject::connect(&window, &QWindow::widthChanged, fit);
    QObject::connect(&window, &QWindow::heightChanged, fit);
    VideoConnection connection;
    std::unique_ptr<VideoStream> stream;
    std::unique_ptr<PlayRecorder> recorder;
    int status = 1;
    // Connected before connection.connect() is called, so the signal is caught even if it is
    // raised within that call. The stream and its recorder exist only from here on.
    QObject::connect(&connection, &VideoConnection::connected, [&] {
        stream = std::make_unique<VideoStream>(&connection);
        recorder = std::make_unique<PlayRecorder>(stream.get());
        surface->setStream(stream.get());
        QObject::connect(stream.get(), &VideoStream::videoSizeChanged, &window,
                         [&] { window.resize(stream->videoWidth(), stream->videoHeight()); });
        const auto end = [&] {
            if (recorder->finished())
                QTimer::singleShot(500, &app, &QCoreApplication::quit);
        };
        // Queued, so end runs from the event loop, after the recorder's own slots have updated
        // finished(), and not in the middle of feed(). The quit follows 500 ms later.
        QObject::connect(stream.get(), &VideoStream::bufferEmpty, &app, end, Qt::QueuedConnection);
        QObject::connect(stream.get(), &VideoStream::streamFailed, &app, end, Qt::QueuedConnection);
        recorder->feed(bytes, options.chunk);
    });
    window.show();
    fit();
    connection.connect();
    app.exec();
    // No recorder means the connection never came up, and status stays 1. Closing the window
    // before the end also gives 1, because finished() is still false.
    if (recorder) {
        if (options.report)
            recorder->print();
        status = recorder->finished() && !recorder->failed() ? 0 : 1;
        // The stream is declared after the window and so is destroyed before it; the surface must
        // let go of it first.
        surface->setStream(nullptr);
    }
    return status;
}

// Returns 2 for bad arguments, 1 for an unreadable file, otherwise the player's status. The whole
// file is held in memory and cut into chunks only when fed.
int runPlay(const QStringList& args) {
    PlayOptions options;
    if (!parseOptions(args, options))
        return usage();
    QFile file(options.file);
    if (!file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "error: cannot read " << options.file << ": " << file.errorString() << "\n";
        return 1;
    }
    const QByteArray bytes = file.readAll();
    return options.headless ? playHeadless(options, bytes) : playInWindow(options, bytes);
}

const ToolCommand::Register reg("play", "play [--headless] [--report] [--chunk BYTES] FILE.flv", runPlay);

} // namespace
