#pragma once

#include <QByteArray>
#include <QtGlobal>

// One FLV tag as read from the byte stream: its type, its timestamp and its body (the tag's data,
// without the 11-byte tag header and the trailing previous-tag-size).
struct FlvTagData {
    enum Type : quint8 { Audio = 8, Video = 9, Script = 18 };

    quint8 type = 0;
    // Milliseconds, with the extended byte and 24-bit wrap-arounds taken into account.
    qint64 timestamp = 0;
    QByteArray body;
    // Bytes were skipped to find this tag: what came before it is lost.
    bool afterLoss = false;
};
