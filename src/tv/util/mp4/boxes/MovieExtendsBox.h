/*
 * Keeps the fragment defaults as a list filled during parsing.
 */
#pragma once

#include "tv/util/mp4/boxes/TrackExtendsBox.h"
#include <QList>

// "mvex": the movie extends box: the tracks' fragment defaults.
class MovieExtendsBox : public Box {
public:
    MovieExtendsBox(qint64 start, quint32 size) : Box(code("mvex"), start, size) {}

    // One entry per "trex" parsed; an entry is matched to its track by trackId, not by its place.
    const QList<std::shared_ptr<const TrackExtendsBox>>& trexs() const { return m_trexs; }

protected:
    bool parseChildBox(quint32 type, qint64 start, quint32 size, ByteBuffer& buffer) override;

private:
    QList<std::shared_ptr<const TrackExtendsBox>> m_trexs;
};
