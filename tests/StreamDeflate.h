#pragma once

#include <QByteArray>
#include <zlib.h>

// Compresses head, then `count` copies of filler, then tail, level 9, as it goes: the uncompressed
// whole never exists, so bombs of hundreds of megabytes cost only their compressed size. windowBits
// is zlib's: 15 for a zlib stream, 31 for gzip.
inline QByteArray deflateRepeated(const QByteArray& head, const QByteArray& filler, qint64 count,
                                  const QByteArray& tail, int windowBits = 15) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    QByteArray out;
    char buffer[1 << 16];
    const auto feed = [&](const QByteArray& bytes, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
        stream.avail_in = uInt(bytes.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    feed(head, Z_NO_FLUSH);
    for (qint64 i = 0; i < count; ++i)
        feed(filler, Z_NO_FLUSH);
    feed(tail, Z_FINISH);
    deflateEnd(&stream);
    return out;
}
