/*
 * Gives access to the codec entries of a track, which parseBox appends once FullBox has read the
 * version and flags.
 */
#pragma once

#include "tv/util/mp4/boxes/FullBox.h"
#include "tv/util/mp4/boxes/SampleEntry.h"

#include <QList>

// "stsd": the sample entries of a track, in order.
class SampleDescriptionBox : public FullBox {
public:
    SampleDescriptionBox(qint64 start, quint32 size) : FullBox(code("stsd"), start, size) {}
    // Can be shorter than the stored entry count, since reading stops at the box's end.
    const QList<std::shared_ptr<const SampleEntry>>& sampleEntries() const { return m_sampleEntries; }

protected:
    void parseBox(ByteBuffer& buffer) override;

private:
    QList<std::shared_ptr<const SampleEntry>> m_sampleEntries;
};
