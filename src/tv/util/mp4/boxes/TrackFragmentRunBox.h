/*
 * Stores a run's samples as parallel lists, one per field, where index i means the same sample in
 * each filled list. The flags decide which lists parseBox fills.
 */
#pragma once

#include "tv/util/mp4/boxes/FullBox.h"

#include <QList>

// "trun": a run of samples. A per-sample list whose flag is clear stays empty.
class TrackFragmentRunBox : public FullBox {
public:
    static constexpr quint32 DATA_OFFSET_PRESENT = 0x000001;
    // These flags take 4 bytes in the run, which are skipped and not kept.
    static constexpr quint32 FIRST_SAMPLE_FLAGS_PRESENT = 0x000004;
    static constexpr quint32 SAMPLE_DURATION_PRESENT = 0x000100;
    static constexpr quint32 SAMPLE_SIZE_PRESENT = 0x000200;
    static constexpr quint32 SAMPLE_FLAGS_PRESENT = 0x000400;
    static constexpr quint32 SAMPLE_COMPOSITION_TIME_OFFSET_PRESENT = 0x000800;

    TrackFragmentRunBox(qint64 start, quint32 size) : FullBox(code("trun"), start, size) {}

    // Signed, so it can also point backwards.
    qint32 dataOffset() const { return m_dataOffset; }
    bool sampleDurationPresent() const { return flags() & SAMPLE_DURATION_PRESENT; }
    const QList<quint32>& sampleDuration() const { return m_sampleDuration; }
    const QList<quint32>& sampleSize() const { return m_sampleSize; }
    // Two bits of the sample's flags, as is the next list: 0x01400000 gives 1 in both.
    const QList<quint8>& sampleDependsOn() const { return m_sampleDependsOn; }
    const QList<quint8>& sampleIsDependedOn() const { return m_sampleIsDependedOn; }
    const QList<qint32>& sampleCompositionTimeOffset() const { return m_sampleCompositionTimeOffset; }

protected:
    void parseBox(ByteBuffer& buffer) override;

private:
    void refuseUnknownVersion() const;
    // Call only with a per-sample flag set, as it divides by the bytes per sample: duration and
    // size take 8, so 80 bytes left allow 10 samples.
    void reserveSamples(quint32 count, qint64 bytesLeft);
    void readSample(ByteBuffer& buffer);

    qint32 m_dataOffset = 0;
    QList<quint32> m_sampleDuration;
    QList<quint32> m_sampleSize;
    QList<quint8> m_sampleDependsOn;
    QList<quint8> m_sampleIsDependedOn;
    QList<qint32> m_sampleCompositionTimeOffset;
};
