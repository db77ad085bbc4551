#pragma once

#include "tv/util/mp4/boxes/FullBox.h"

#include <limits>

// "tfhd": the fragment's track, its base data offset and default sample duration when present.
class TrackFragmentHeaderBox : public FullBox {
public:
    static constexpr quint32 BASE_DATA_OFFSET_PRESENT = 0x000001;
    static constexpr quint32 SAMPLE_DESCRIPTION_INDEX_PRESENT = 0x000002;
    static constexpr quint32 DEFAULT_SAMPLE_DURATION_PRESENT = 0x000008;

    TrackFragmentHeaderBox(qint64 start, quint32 size) : FullBox(code("tfhd"), start, size) {}
    quint32 trackId() const { return m_trackId; }
    bool baseDataOffsetPresent() const { return flags() & BASE_DATA_OFFSET_PRESENT; }
    // Only the low 32 bits of the stored 64-bit offset are kept; not-a-number when absent.
    double baseDataOffset() const { return m_baseDataOffset; }
    bool defaultSampleDurationPresent() const { return flags() & DEFAULT_SAMPLE_DURATION_PRESENT; }
    quint32 defaultSampleDuration() const { return m_defaultSampleDuration; }

protected:
    void parseBox(ByteBuffer& buffer) override;

private:
    quint32 m_trackId = 0;
    double m_baseDataOffset = std::numeric_limits<double>::quiet_NaN();
    quint32 m_defaultSampleDuration = 0;
};
