/*
 * Writes PCM to the default sound device and works out which media time is being heard. Each
 * write() notes the byte count at which its data begins and the media time of that byte;
 * playingPosition() estimates the bytes played and looks up the chunk they fall in. Byte counts
 * run from the last start(), so a restart clears them all.
 */
#include "platform/video/AudioOutput.h"

#include "platform/time/TimeSource.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

namespace {
// How much sound the device holds ahead of what is heard.
constexpr int kDeviceBufferMs = 250;

QAudioFormat pcmFormat(const QAudioDevice& device) {
    QAudioFormat format = device.preferredFormat();
    format.setSampleFormat(QAudioFormat::Int16);
    // Mono stays mono and anything wider is cut to stereo.
    format.setChannelCount(qBound(1, format.channelCount(), 2));
    if (format.sampleRate() <= 0)
        format.setSampleRate(48000);
    if (!device.isFormatSupported(format)) {
        format.setSampleRate(48000);
        format.setChannelCount(2);
    }
    return format;
}
} // namespace

std::unique_ptr<AudioOutput> AudioOutput::open() {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return nullptr;
    const QAudioFormat format = pcmFormat(device);
    std::unique_ptr<AudioOutput> output(new AudioOutput);
    output->m_format = PcmFormat{format.sampleRate(), format.channelCount()};
    output->m_sink = std::make_unique<QAudioSink>(device, format);
    // At 192000 bytes per second this asks for 48000 bytes.
    output->m_sink->setBufferSize(int(output->m_format.bytesPerSecond() * kDeviceBufferMs / 1000));
    if (!output->start())
        return nullptr;
    return output;
}

AudioOutput::~AudioOutput() {
    if (m_sink)
        m_sink->stop();
}

bool AudioOutput::start() {
    m_device = m_sink->start();
    m_written = 0;
    // No real report is negative, so the first one, even 0, counts as a change and sets
    // m_reportedAtMs.
    m_reportedUs = -1;
    m_chunks.clear();
    return m_device && m_sink->error() == QAudio::NoError;
}

qsizetype AudioOutput::room() const {
    if (!m_device || m_sink->state() == QAudio::SuspendedState)
        return 0;
    return m_sink->bytesFree();
}

qsizetype AudioOutput::write(const QByteArray& pcm, qsizetype offset, qint64 ptsMs) {
    const qsizetype frame = m_format.bytesPerFrame();
    // Rounded down to whole frames, since a split frame would put later samples on the wrong
    // channels.
    const qsizetype wanted = (qMin(pcm.size() - offset, room()) / frame) * frame;
    if (wanted <= 0)
        return 0;
    const qint64 taken = m_device->write(pcm.constData() + offset, wanted);
    if (taken <= 0)
        return 0;
    m_chunks.push_back(Chunk{m_written, ptsMs});
    m_written += taken;
    return taken;
}

qint64 AudioOutput::playedBytes() const {
    // The device reports what it played in steps; between two reports the sound goes on at its rate.
    const qint64 reported = m_sink->processedUSecs();
    const qint64 now = TimeSource::instance().elapsedMs();
    if (reported != m_reportedUs) {
        m_reportedUs = reported;
        m_reportedAtMs = now;
    }
    // Nothing is added before the first sound is reported, and the cap keeps a stalled device from
    // seeming to play on. A report of 1000000 us that is 50 ms old gives 201600 bytes at 192000
    // per second.
    const qint64 since = reported > 0 ? qMin(now - m_reportedAtMs, kMaxExtrapolationMs) : 0;
    const qint64 played = (reported + since * 1000) * m_format.bytesPerSecond() / 1'000'000;
    return qMin(played, m_written);
}

std::optional<qint64> AudioOutput::playingPosition() const {
    const qint64 played = playedBytes();
    if (m_chunks.empty() || played >= m_written)
        return std::nullopt;
    // Drops chunks already played through but keeps the last. With a chunk from byte 192000 at
    // 5000 ms and 201600 bytes played, the answer is 5050 ms.
    while (m_chunks.size() > 1 && m_chunks[1].firstByte <= played)
        m_chunks.pop_front();
    const Chunk& chunk = m_chunks.front();
    return chunk.ptsMs + (played - chunk.firstByte) * 1000 / m_format.bytesPerSecond();
}

bool AudioOutput::finished() const {
    return playedBytes() >= m_written || m_sink->state() == QAudio::IdleState;
}

void AudioOutput::setVolume(double volume) {
    m_sink->setVolume(volume);
}

void AudioOutput::suspend() {
    m_sink->suspend();
}

void AudioOutput::resume() {
    m_sink->resume();
}

void AudioOutput::discard() {
    m_sink->stop();
    start();
}
