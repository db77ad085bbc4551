#pragma once

#include <QByteArray>

// One on-demand piece as its content server sent it, and where the media in it begins: an FLV-model
// body starts with a marker byte that is not part of the stream. The body is kept whole so that the
// engine can take the media from behind the marker without a copy being cut out of it.
struct MidiaPiece {
    QByteArray body;
    qsizetype contentFrom = 0;

    // The bytes of media the piece holds (what the feed counts as appended).
    qsizetype contentSize() const { return body.size() - contentFrom; }
};
