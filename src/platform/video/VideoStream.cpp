/*
 * Runs a stream as a state machine. Appended bytes pass through the tag reader into the decoders
 * while the timeline notes their times, and a periodic tick checks for failure, presents what is
 * due, then tests for the end, for catch-up and for the buffer level. Buffering and Playing
 * alternate as media gathers and runs out, and bytes are taken only after play. Dropping media
 * raises a generation number shared with decoders and presenter, and shutting down raises an epoch
 * that silences reports still queued.
 */
#include "platform/video/VideoStream.h"

#include "platform/time/TimeSource.h"
#include "platform/time/Timer.h"
#include "platform/video/AudioOutput.h"
#include "platform/video/FlvElementaryReader.h"
#include "platform/video/VideoConnection.h"

extern "C" {
#include <algorithm>
#include <cmath>
#include <libavutil/log.h>
}

namespace {
qint64 now() {
    return TimeSource::instance().elapsedMs();
}

// The FFmpeg log level is global to the process, so the static initialiser sets it just once, with
// the first stream.
void silenceFfmpeg() {
    // Failures come back as values and end in notifications; nothing goes to a log.
    static const bool silenced = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    Q_UNUSED(silenced);
}
} // namespace

VideoStream::VideoStream(VideoConnection* connection, QObject* parent)
    : QObject(parent), m_headless(connection && connection->isHeadless()),
      m_decoders([this] { return openSound(); }),
      m_presenter([this](const VideoFrame& frame) { showPicture(frame); }) {
    silenceFfmpeg();
    // Created before the early return below, because shutDown stops the timer unconditionally and
    // the destructor calls it for a closed stream too.
    m_tick = TimeSource::instance().createTimer(this);
    QObject::connect(m_tick, &Timer::timeout, this, &VideoStream::tick);
    // A stream made on a connection that is not open starts out Closed and stays so: play, seek
    // and appended bytes are then ignored, and the queued error is the one sign of it.
    if (!connection || !connection->isConnected()) {
        m_state = State::Closed;
        notify([this] {
            emit errorReport(VideoErrorKind::AsyncError, QStringLiteral("the connection is not open"));
        });
        return;
    }
    QObject::connect(connection, &VideoConnection::closed, this, &VideoStream::close);
}

VideoStream::~VideoStream() {
    shutDown();
}

// --- settings

// Both become milliseconds of the timeline: a value past an hour (or not a number) is no buffer a
// stream can gather, and would not fit the integer it is compared in.
void VideoStream::setBufferTime(double seconds) {
    // NaN is tested first because std::clamp would not bring it into the range.
    m_bufferTime = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, MAX_BUFFER_SECONDS);
}

void VideoStream::setBufferTimeMax(double seconds) {
    m_bufferTimeMax = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, MAX_BUFFER_SECONDS);
}

void VideoStream::setVolume(double volume) {
    m_volume = qBound(0.0, volume, 1.0);
    if (m_sound)
        m_sound->setVolume(m_volume);
}

// --- operations

void VideoStream::play() {
    if (m_state == State::Closed)
        return;
    if (m_state == State::Failed) {
        // A failed worker keeps its failure: start over with new ones.
        m_decoders.clear();
        m_failure.clear();
    }
    dropBuffered();
    m_reader.expectHeader();
    startTimeline();
    m_endOfData = false;
    m_state = State::Buffering;
    m_tick->start(kTickMs);
    notify([this] { emit playStarted(); });
}

void VideoStream::appendBytes(const QByteArray& bytes, qsizetype from) {
    if (m_state == State::Idle) {
        notify([this] {
            emit errorReport(VideoErrorKind::IoError, QStringLiteral("bytes appended before play"));
        });
        return;
    }
    // Failed and Closed streams drop the bytes without a report.
    if (!isActive())
        return;
    QList<FlvTagData> tags;
    const FlvTagReader::Status status = m_reader.feed(bytes, tags, from);
    readTags(tags);
    if (status == FlvTagReader::Status::NotFlv)
        fail(QStringLiteral("the stream does not start with an FLV header"));
    else if (status == FlvTagReader::Status::Lost)
        fail(QStringLiteral("no FLV tag can be found in the stream"));
    else
        checkBuffer();
}

void VideoStream::appendAction(AppendAction action) {
    if (!isActive())
        return;
    switch (action) {
    case AppendAction::EndSequence:
        // Must be set before checkBuffer, which then starts playing whatever the buffer level is.
        m_endOfData = true;
        m_decoders.drain();
        m_presenter.expectDrain(m_decoders);
        checkBuffer();
        break;
    case AppendAction::ResetBegin:
    case AppendAction::ResetSeek:
        dropBuffered();
        // After ResetBegin the bytes start with a new FLV header; after ResetSeek they go on with
        // tags alone.
        if (action == AppendAction::ResetBegin)
            m_reader.expectHeader();
        else
            m_reader.expectTags();
        startTimeline();
        m_endOfData = false;
        m_state = State::Buffering;
        break;
    }
}

// Drops what is buffered but finds no position itself: the seconds only travel back in seekDone,
// and the new media has to be appended by the caller. An idle or failed stream just sends the two
// reports.
void VideoStream::seek(double seconds) {
    if (m_state == State::Closed)
        return;
    notify([this] { emit seekStarted(); });
    if (isActive()) {
        dropBuffered();
        m_endOfData = false;
        m_state = State::Buffering;
    }
    notify([this, seconds] { emit seekDone(seconds); });
}

void VideoStream::pause() {
    if (m_paused)
        return;
    m_paused = true;
    m_timeline.stopAtPlayhead();
    if (m_sound)
        m_sound->suspend();
}

void VideoStream::resume() {
    if (!m_paused)
        return;
    m_paused = false;
    // A stream that is still buffering gets its clock started later by startPlaying. Pausing
    // leaves the state alone, so the change to Playing may also have come during the pause, with
    // the clock held back until here.
    if (m_state == State::Playing)
        m_timeline.clock().start();
    if (m_sound)
        m_sound->resume();
}

void VideoStream::close() {
    if (m_state != State::Closed)
        shutDown();
}

// --- readings

double VideoStream::currentFps() const {
    return m_fps.perSecond(now());
}

double VideoStream::playbackBytesPerSecond() const {
    return m_bytes.perSecond(now());
}

// --- feeding

void VideoStream::readTags(const QList<FlvTagData>& tags) {
    for (const FlvTagData& tag : tags) {
        if (tag.afterLoss)
            // Pictures may refer to what was lost: wait for the next key frame.
            m_needVideoKey = true;
        acceptUnit(FlvElementaryReader::read(tag), tag.length);
    }
}

void VideoStream::acceptUnit(const ElementaryUnit& unit, qsizetype tagLength) {
    if (unit.kind == ElementaryUnit::Kind::Nothing)
        return;
    // Only video samples are held back while a key frame is awaited. Those skipped never reach the
    // timeline, so they do not count as buffered.
    if (unit.kind == ElementaryUnit::Kind::VideoSample && m_needVideoKey) {
        if (!unit.key)
            return;
        m_needVideoKey = false;
    }
    // Configuration and refused units have no playing time, so they neither extend the timeline
    // nor cancel an EndSequence.
    if (!m_decoders.accept(unit, m_generation) || unit.isConfig())
        return;
    m_timeline.noteSample(unit.dts, unit.pts, tagLength);
    // Media after an EndSequence: buffering rules apply again.
    m_endOfData = false;
}

// Handed to the decoders as a callback, so the device opens only when they ask for it. Later calls
// return the format of the same device, which is kept across play and resets until shutDown. A
// default format means there is no device: the stream is headless or opening failed.
PcmFormat VideoStream::openSound() {
    if (!m_headless && !m_sound) {
        m_sound = AudioOutput::open();
        if (m_sound) {
            m_sound->setVolume(m_volume);
            m_presenter.setSound(m_sound.get());
        }
    }
    return m_sound ? m_sound->format() : PcmFormat{};
}

// --- the state machine

void VideoStream::tick() {
    if (!isActive())
        return;
    if (m_headless)
        m_decoders.settle();
    checkFailures();
    // checkFailures may just have moved the stream to Failed, and then nothing more may be
    // presented.
    if (!isActive())
        return;
    if (m_state == State::Playing && !m_paused) {
        // The order matters: the sound position corrects the clock, then a gap is crossed, so that
        // pictures are chosen by the final playhead.
        followSound();
        m_timeline.passGap();
        m_presenter.present(m_decoders, m_timeline.playhead(), m_headless);
        m_bytes.add(now(), m_timeline.takePlayedBytes());
    } else {
        m_presenter.sweep(m_decoders);
    }
    checkEnd();
    checkCatchUp();
    checkBuffer();
}

void VideoStream::checkFailures() {
    const QString failure = m_decoders.failure();
    if (!failure.isEmpty())
        fail(failure);
}

void VideoStream::followSound() {
    if (!m_sound)
        return;
    if (const std::optional<qint64> heard = m_sound->playingPosition())
        m_timeline.clock().follow(*heard);
}

void VideoStream::checkBuffer() {
    if (m_state != State::Buffering)
        return;
    // With a bufferTime of 0.1, 99 ms keep waiting and 100 ms start playback. The extra test for
    // more than zero below keeps a bufferTime of 0 from starting on an empty timeline.
    const qint64 buffered = m_timeline.bufferedMs();
    if (m_endOfData) {
        // Play out what is left; with nothing left the drain still has to come through.
        startPlaying();
        if (buffered > 0)
            notify([this] { emit bufferFull(); });
    } else if (buffered > 0 && buffered >= qint64(m_bufferTime * 1000)) {
        startPlaying();
        notify([this] { emit bufferFull(); });
    }
}

void VideoStream::checkEnd() {
    if (m_state != State::Playing || m_paused)
        return;
    // A timeline without media counts as being at its end, so an EndSequence with nothing appended
    // can still finish.
    const bool atEnd = !m_timeline.hasMedia() || m_timeline.playhead() >= m_timeline.end();
    if (!atEnd)
        return;
    if (m_endOfData) {
        // The playhead at the end is not enough: the presenter must have seen the drain through
        // and the device must have finished its sound, or the tail would be cut off.
        if (!m_presenter.drained() || (m_sound && !m_sound->finished()))
            return;
        // If this stayed set, checkBuffer would start playing again at once and bufferEmpty would
        // be reported over and over.
        m_endOfData = false;
    }
    stopPlaying();
    notify([this] { emit bufferEmpty(); });
}

void VideoStream::checkCatchUp() {
    if (m_state != State::Playing || m_paused || m_endOfData || m_bufferTimeMax <= 0 ||
        m_timeline.bufferedMs() <= qint64(m_bufferTimeMax * 1000))
        return;
    const qint64 playhead = m_timeline.playhead();
    // With bufferTime 0.1, bufferTimeMax 1, the playhead at 5000 and the end at 6500, 1500 ms
    // exceed the 1000 allowed and the target is 6400. If bufferTime is the larger setting, say 2,
    // the target is 4500, behind the playhead, and a stream without video stays where it is.
    const qint64 target = m_timeline.end() - qint64(m_bufferTime * 1000);
    std::optional<qint64> to;
    if (m_decoders.video()) {
        // Decoding can resume only at a key frame, so the decoders pick the landing point; without
        // one, nothing moves.
        to = m_decoders.dropToKeyFrame(playhead, target);
    } else if (target > playhead) {
        m_decoders.dropBefore(target);
        to = target;
    }
    if (!to)
        return;
    // Presenter, timeline and sound device have to leave the old position together, or skipped
    // media would still be shown or heard.
    m_presenter.setDiscardBefore(*to);
    m_timeline.jumpTo(*to);
    if (m_sound)
        m_sound->discard();
}

void VideoStream::startPlaying() {
    m_state = State::Playing;
    if (!m_paused)
        m_timeline.clock().start();
}

void VideoStream::stopPlaying() {
    m_state = State::Buffering;
    m_timeline.stopAtPlayhead();
    if (m_sound)
        m_sound->discard();
}

void VideoStream::dropBuffered() {
    // Decoders and presenter get the same new number, so that results still under way from before
    // the drop can be told from those of newer media.
    ++m_generation;
    m_decoders.flush(m_generation);
    m_presenter.setGeneration(m_generation);
    m_timeline.dropAhead();
    if (m_sound)
        m_sound->discard();
}

void VideoStream::startTimeline() {
    m_timeline.reset();
    m_needVideoKey = false;
}

void VideoStream::showPicture(const VideoFrame& frame) {
    // Stored before the signals go out, because the surface reads currentFrame while handling
    // frameChanged.
    m_currentFrame = frame;
    m_fps.add(now(), 1);
    if (frame.size() != m_videoSize) {
        m_videoSize = frame.size();
        notify([this] { emit videoSizeChanged(); });
    }
    emit framePresented(frame.pts());
    emit frameChanged();
}

void VideoStream::fail(const QString& text) {
    // Kept until play clears it. In the Failed state the timer goes on firing, but tick returns at
    // once.
    m_failure = text;
    m_state = State::Failed;
    dropBuffered();
    notify([this] { emit streamFailed(); });
}

void VideoStream::shutDown() {
    m_state = State::Closed;
    ++m_reportEpoch;
    m_tick->stop();
    // The presenter holds a plain pointer to the device, so it must let go before the device is
    // destroyed below.
    m_presenter.setSound(nullptr);
    m_decoders.clear();
    m_sound.reset();
}

// --- reports

void VideoStream::notify(std::function<void()> report) {
    // A report queued at epoch 0 finds epoch 1 after a shutdown and is dropped, so a closed stream
    // stays silent.
    const quint64 epoch = m_reportEpoch;
    TimeSource::instance().callLater(this, 0, [this, epoch, report = std::move(report)] {
        if (epoch == m_reportEpoch)
            report();
    });
}
