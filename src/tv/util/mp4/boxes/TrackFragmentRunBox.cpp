#include "tv/util/mp4/boxes/TrackFragmentRunBox.h"

#include "tv/util/mp4/boxes/SegmentScan.h"

#include <bit>

namespace {
constexpr quint32 perSampleFields =
    TrackFragmentRunBox::SAMPLE_DURATION_PRESENT | TrackFragmentRunBox::SAMPLE_SIZE_PRESENT |
    TrackFragmentRunBox::SAMPLE_FLAGS_PRESENT | TrackFragmentRunBox::SAMPLE_COMPOSITION_TIME_OFFSET_PRESENT;
}

void TrackFragmentRunBox::refuseUnknownVersion() const {
    // Versions 0 and 1 differ only in the sign of the composition offset, read signed in both. Another
    // version might lay that field out otherwise, and every later field would be misread.
    if (version() > 1 && (flags() & SAMPLE_COMPOSITION_TIME_OFFSET_PRESENT))
        throw MediaError(QStringLiteral("[TrackFragmentRunBox]: version %1 with composition time offsets "
                                        "isn't supported")
                             .arg(version()));
}

void TrackFragmentRunBox::reserveSamples(quint32 count, qint64 bytesLeft) {
    // The count is not trusted for the allocation: no more samples than the bytes left can hold.
    const int fieldBytes = 4 * std::popcount(flags() & perSampleFields);
    const qsizetype samples = qsizetype(qMin<qint64>(count, bytesLeft / fieldBytes));
    // Spent before anything is kept: runs that reach past their boxes must not each keep the rest of
    // the buffer.
    SegmentScan::spend(samples);
    if (flags() & SAMPLE_DURATION_PRESENT)
        m_sampleDuration.reserve(samples);
    if (flags() & SAMPLE_SIZE_PRESENT)
        m_sampleSize.reserve(samples);
    if (flags() & SAMPLE_FLAGS_PRESENT) {
        m_sampleDependsOn.reserve(samples);
        m_sampleIsDependedOn.reserve(samples);
    }
    if (flags() & SAMPLE_COMPOSITION_TIME_OFFSET_PRESENT)
        m_sampleCompositionTimeOffset.reserve(samples);
}

void TrackFragmentRunBox::readSample(ByteBuffer& buffer) {
    if (flags() & SAMPLE_DURATION_PRESENT)
        m_sampleDuration.append(buffer.readUnsignedInt());
    if (flags() & SAMPLE_SIZE_PRESENT)
        m_sampleSize.append(buffer.readUnsignedInt());
    if (flags() & SAMPLE_FLAGS_PRESENT) {
        const quint32 sampleFlags = buffer.readUnsignedInt();
        m_sampleDependsOn.append((sampleFlags >> 24) & 0x3);
        m_sampleIsDependedOn.append((sampleFlags >> 22) & 0x3);
    }
    if (flags() & SAMPLE_COMPOSITION_TIME_OFFSET_PRESENT)
        m_sampleCompositionTimeOffset.append(buffer.readInt());
}

void TrackFragmentRunBox::parseBox(ByteBuffer& buffer) {
    if (!(flags() & DATA_OFFSET_PRESENT))
        throw MediaError(QStringLiteral("[TrackFragmentBox]: 'dataOffset' isn't present"));
    refuseUnknownVersion();
    const quint32 count = buffer.readUnsignedInt();
    m_dataOffset = buffer.readInt();
    if (flags() & FIRST_SAMPLE_FLAGS_PRESENT)
        buffer.skip(4);
    // A run without per-sample fields has nothing to read, however many samples it claims.
    if (!(flags() & perSampleFields))
        return;
    reserveSamples(count, buffer.bytesAvailable());
    for (quint32 i = 0; i < count; ++i)
        readSample(buffer);
}
