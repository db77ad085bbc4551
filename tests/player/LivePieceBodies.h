#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

// Bodies of live pieces in the three layouts, as content servers send them.
namespace LivePieceBodies {

inline QByteArray be16(quint16 v) {
    QByteArray b(2, '\0');
    qToBigEndian(v, b.data());
    return b;
}
inline QByteArray be32(quint32 v) {
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}
inline QByteArray box(const char* type, const QByteArray& content) {
    return be32(quint32(8 + content.size())) + QByteArray(type, 4) + content;
}
// An MP4 piece: a skip box with the information (none when info is null), then an mdat box.
inline QByteArray mp4(const QByteArray& info, const QByteArray& media = QByteArray("media")) {
    return (info.isNull() ? QByteArray() : box("skip", info)) + box("mdat", media);
}
inline QByteArray open(bool header, const QByteArray& info, const QByteArray& payload) {
    return QByteArray(1, char(0xF1)) + char(header ? 1 : 0) + be16(quint16(info.size())) + info + payload;
}
inline QByteArray closedHeader(quint32 high, quint32 low, const QByteArray& info, const QByteArray& payload) {
    return QByteArray(1, char(0xF3)) + char(1) + be32(high) + be32(low) + be16(quint16(info.size())) + info +
           payload;
}
inline QByteArray closedData(const QByteArray& payload) {
    return QByteArray("\xF3\x00", 2) + payload;
}

} // namespace LivePieceBodies
