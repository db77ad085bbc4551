#pragma once

#include "platform/video/DecoderSet.h"
#include "platform/video/FlvTagReader.h"
#include "platform/video/FramePresenter.h"
#include "platform/video/RateMeter.h"
#include "platform/video/StreamTimeline.h"
#include "platform/video/VideoErrorKind.h"
#include "platform/video/VideoFrame.h"

#include <QObject>
#include <QSize>
#include <functional>
#include <memory>

class AudioOutput;
class Timer;
class VideoConnection;

// A stream of the video engine in append mode: FLV bytes appended in pieces are parsed here, decoded
// on worker threads and presented on the clock (the sound device's when sound plays, else the
// monotonic clock). Its state machine is the only thing that reports, and every report comes on a
// later turn of the GUI thread's event loop.
//
// Buffering: it gathers bufferTime seconds before it plays (bufferFull), plays until the appended
// media runs out (bufferEmpty) and gathers again. EndSequence plays out what is left, even below
// bufferTime, then reports bufferEmpty.
class VideoStream : public QObject {
    Q_OBJECT
public:
    enum class AppendAction { EndSequence, ResetBegin, ResetSeek };
    Q_ENUM(AppendAction)

    explicit VideoStream(VideoConnection* connection, QObject* parent = nullptr);
    ~VideoStream() override;

    // --- settings
    // Seconds to gather before playing, and after running dry.
    // Buffer times are taken within 0..MAX_BUFFER_SECONDS.
    static constexpr double MAX_BUFFER_SECONDS = 3600;
    void setBufferTime(double seconds);
    double bufferTime() const { return m_bufferTime; }
    // Live catch-up: when more than this is buffered, playback skips ahead to a key frame so that
    // about bufferTime stays buffered. 0 = no maximum.
    void setBufferTimeMax(double seconds);
    double bufferTimeMax() const { return m_bufferTimeMax; }
    // Seeking within the buffer is not done by this engine; the setting is kept for the players.
    void setInBufferSeek(bool on) { m_inBufferSeek = on; }
    bool inBufferSeek() const { return m_inBufferSeek; }
    // 0..1, applied as given.
    void setVolume(double volume);
    double volume() const { return m_volume; }

    // --- operations
    void play();
    // The bytes of `bytes` from `from` on. They are shared, not copied, until their samples are
    // decoded: an array of its own, not raw data. A piece with a head that is not part of the stream
    // (a marker) is appended from behind it rather than cut, which would copy it.
    void appendBytes(const QByteArray& bytes, qsizetype from = 0);
    void appendAction(AppendAction action);
    void seek(double seconds);
    void pause();
    void resume();
    void close();

    // --- readings
    double bufferLength() const { return m_timeline.bufferedMs() / 1000.0; }
    double time() const { return m_timeline.seconds(); }
    double currentFps() const;
    double playbackBytesPerSecond() const;
    int videoWidth() const { return m_videoSize.width(); }
    int videoHeight() const { return m_videoSize.height(); }
    bool isPaused() const { return m_paused; }
    bool isHeadless() const { return m_headless; }
    bool hasSoundDevice() const { return m_sound != nullptr; }
    // The picture on show; the surface draws it.
    const VideoFrame& currentFrame() const { return m_currentFrame; }
    qint64 framesPresented() const { return m_presenter.picturesShown(); }
    qint64 framesSkipped() const { return m_presenter.picturesSkipped(); }
    qint64 soundBlocksPlayed() const { return m_presenter.soundBlocksPlayed(); }
    // Bytes of appended media copied on their way to the decoders (by the tag reader and into the
    // decoders' packets), for the engine benchmark.
    qint64 copiedBytes() const { return m_reader.copiedBytes() + m_decoders.copiedBytes(); }
    // Why the stream failed (after streamFailed), for the people who look into it.
    const QString& failure() const { return m_failure; }

signals:
    void bufferFull();
    void bufferEmpty();
    void playStarted();
    void videoSizeChanged();
    void streamFailed();
    void seekStarted();
    void seekDone(double seconds);
    void errorReport(VideoErrorKind kind, const QString& text);
    // Not notifications: emitted at once when a picture is shown, for the surface and for tests.
    void frameChanged();
    void framePresented(qint64 ptsMs);

private:
    enum class State { Idle, Buffering, Playing, Failed, Closed };
    // Presentation runs on this tick.
    static constexpr int kTickMs = 10;

    bool isActive() const { return m_state == State::Buffering || m_state == State::Playing; }
    void notify(std::function<void()> report);
    void readTags(const QList<FlvTagData>& tags);
    void acceptUnit(const ElementaryUnit& unit, qsizetype tagLength);
    PcmFormat openSound();
    void tick();
    void checkFailures();
    void followSound();
    void checkBuffer();
    void checkEnd();
    void checkCatchUp();
    void startPlaying();
    void stopPlaying();
    void dropBuffered();
    void startTimeline();
    void showPicture(const VideoFrame& frame);
    void fail(const QString& text);
    void shutDown();

    const bool m_headless;
    double m_bufferTime = 0.1;
    double m_bufferTimeMax = 0;
    bool m_inBufferSeek = false;
    double m_volume = 1.0;

    State m_state = State::Idle;
    bool m_paused = false;
    bool m_endOfData = false;
    bool m_needVideoKey = false;
    quint32 m_generation = 0;
    quint64 m_reportEpoch = 0;

    FlvTagReader m_reader;
    std::unique_ptr<AudioOutput> m_sound;
    DecoderSet m_decoders;
    FramePresenter m_presenter;
    StreamTimeline m_timeline;
    RateMeter m_fps;
    RateMeter m_bytes;
    QString m_failure;
    VideoFrame m_currentFrame;
    QSize m_videoSize{0, 0};
    Timer* m_tick = nullptr;
};
