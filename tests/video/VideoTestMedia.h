#pragma once

// Test streams for the video engine: mediagen's FLV files (made once per process), a walker over their
// tags to cut and damage them, and FFmpeg's own reading of them as the referee.

#include "MediaGen.h"

#include <QByteArray>
#include <QList>
#include <QSize>

namespace videotest {

// A small stream: `seconds` long, 25 fps, a key frame every `keySeconds`.
mediagen::Options options(int seconds, bool video, bool audio, QSize size = QSize(160, 96),
                          double keySeconds = 1.0);
// The FLV file for these options; the test fails when mediagen cannot make it.
QByteArray flv(const mediagen::Options& options);

struct Tag {
    qsizetype offset = 0; // of the tag header
    qsizetype size = 0;   // header + body + previous-tag-size
    quint8 type = 0;
    qint64 timestamp = 0;
    bool videoKey = false; // a coded key frame
    bool sequenceHeader = false;
    qsizetype end() const { return offset + size; }
};
// The tags of a well-formed FLV file, in order.
QList<Tag> tags(const QByteArray& flv);
// The file header (13 bytes) and the tags before the first coded sample: metadata, sequence headers.
QByteArray head(const QByteArray& flv);
// The bytes of the tags [from, to) by index.
QByteArray tagRange(const QByteArray& flv, qsizetype from, qsizetype to);
// Index of the first tag whose timestamp is at or after ms (tags().size() when none).
qsizetype firstTagAt(const QByteArray& flv, qint64 ms);
// Index of the first video key frame tag at or after ms.
qsizetype firstKeyAt(const QByteArray& flv, qint64 ms);

struct Reference {
    QList<qint64> videoPts; // presentation times of the video frames, in order
    int audioPackets = 0;
    QSize size;
};
// FFmpeg's reading of the file (libavformat), restricted to packets with pts >= fromMs.
Reference reference(const QByteArray& flv, qint64 fromMs = 0);

QByteArray randomBytes(qsizetype size, quint32 seed);

} // namespace videotest
