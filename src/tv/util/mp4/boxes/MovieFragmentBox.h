/*
 * Groups the track fragments of one movie fragment, filled in by parseChildBox.
 */
#pragma once

#include "tv/util/mp4/boxes/TrackFragmentBox.h"
#include <QList>

// "moof": a movie fragment: its track fragments.
class MovieFragmentBox : public Box {
public:
    MovieFragmentBox(qint64 start, quint32 size) : Box(code("moof"), start, size) {}

    // In the order they were parsed, with nothing merged when two name the same track.
    const QList<std::shared_ptr<const TrackFragmentBox>>& trafs() const { return m_trafs; }

protected:
    bool parseChildBox(quint32 type, qint64 start, quint32 size, ByteBuffer& buffer) override;

private:
    QList<std::shared_ptr<const TrackFragmentBox>> m_trafs;
};
