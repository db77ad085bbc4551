#pragma once

#include <QByteArray>
#include <QtGlobal>

// One FLV tag as read from the byte stream: its type, its timestamp and its body (the tag's data,
// without the 11-byte tag header and the trailing previous-tag-size). The body is `length` bytes of
// `buffer` from `offset` on: the buffer is the appended piece itself, shared rather than copied, so
// that a piece's bytes go to the decoders without being copied tag by tag.
struct FlvTagData {
    enum Type : quint8 { Audio = 8, Video = 9, Script = 18 };

    quint8 type = 0;
    // Milliseconds, with the extended byte and 24-bit wrap-arounds taken into account.
    qint64 timestamp = 0;
    QByteArray buffer;
    qsizetype offset = 0;
    qsizetype length = 0;
    // Bytes were skipped to find this tag: what came before it is lost.
    bool afterLoss = false;

    const uchar* data() const { return reinterpret_cast<const uchar*>(buffer.constData()) + offset; }
    // The body as an array of its own (a copy).
    QByteArray body() const { return buffer.mid(offset, length); }
};
