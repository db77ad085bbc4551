/*
 * Gathers what a reader needs before the fragments: the tracks, and the defaults that apply to
 * them.
 */
#pragma once

#include "tv/util/mp4/boxes/MovieExtendsBox.h"
#include "tv/util/mp4/boxes/TrackBox.h"
#include <QList>

// "moov": the movie box: the tracks and the movie extends box.
class MovieBox : public Box {
public:
    MovieBox(qint64 start, quint32 size) : Box(code("moov"), start, size) {}

    const QList<std::shared_ptr<const TrackBox>>& traks() const { return m_traks; }
    // Null when the movie has no "mvex"; the list of tracks is merely empty when there are none.
    const MovieExtendsBox* mvex() const { return m_mvex.get(); }

protected:
    bool parseChildBox(quint32 type, qint64 start, quint32 size, ByteBuffer& buffer) override;

private:
    QList<std::shared_ptr<const TrackBox>> m_traks;
    std::shared_ptr<const MovieExtendsBox> m_mvex;
};
