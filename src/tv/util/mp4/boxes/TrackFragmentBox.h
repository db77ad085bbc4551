/*
 * Joins the header of a track fragment to the sample runs it applies to; parseChildBox fills both.
 */
#pragma once

#include "tv/util/mp4/boxes/TrackFragmentHeaderBox.h"
#include "tv/util/mp4/boxes/TrackFragmentRunBox.h"
#include <QList>

// "traf": a track fragment: its header and its runs.
class TrackFragmentBox : public Box {
public:
    TrackFragmentBox(qint64 start, quint32 size) : Box(code("traf"), start, size) {}

    // Null when no "tfhd" was parsed, even if there are runs, so check it before using its
    // defaults.
    const TrackFragmentHeaderBox* tfhd() const { return m_tfhd.get(); }
    const QList<std::shared_ptr<const TrackFragmentRunBox>>& truns() const { return m_truns; }

protected:
    bool parseChildBox(quint32 type, qint64 start, quint32 size, ByteBuffer& buffer) override;

private:
    std::shared_ptr<const TrackFragmentHeaderBox> m_tfhd;
    QList<std::shared_ptr<const TrackFragmentRunBox>> m_truns;
};
