#pragma once

#include <QString>

// The names under which a content server holds the pieces of an on-demand stream: the file number and
// the piece's place (MP4 model: its byte size and start in the file; FLV model: its number), scrambled
// by a key derived from them, and the key. No kind digit, no start identifier. Negative inputs have no
// name: the answer is then empty.
class MidiaPieceName {
public:
    // MP4 model (`cryptRequestMp4`): the piece of `size` bytes at byte `start` of the stream's file.
    static QString cryptRequestMp4(qint64 fileNumber, qint64 start, qint64 size);
    // FLV model (`cryptRequestFlv`): piece number `piece` of the file.
    static QString cryptRequestFlv(qint64 fileNumber, qint64 piece);

    // The keys, in exact 64-bit arithmetic.
    static int keyMp4(qint64 fileNumber, qint64 start, qint64 size);
    static int keyFlv(qint64 fileNumber, qint64 piece);

    static constexpr int fileNumberWidth = 6;
    static constexpr int sizeWidth = 5;
};
