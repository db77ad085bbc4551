#include "communication/Zlib.h"

#include <zlib.h>

// Fastest level: forms and replies are small, and time matters more than bytes. The smallest window
// that holds the whole input (zlib needs 262 bytes of look-ahead besides), with
// the hash table sized to it: a small form then costs a few kilobytes of state instead of the default
// quarter megabyte that would have to be cleared on every call. The output is the same kind of stream.
QByteArray Zlib::compress(const QByteArray& bytes) {
    int windowBits = 9;
    while (windowBits < 15 && (qsizetype(1) << windowBits) < bytes.size() + 262)
        ++windowBits;
    const int memLevel = qBound(1, windowBits - 7, 8);
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, memLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

std::optional<QByteArray> Zlib::decompress(const QByteArray& bytes, QString* error, qsizetype maxSize) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        if (error)
            *error = QStringLiteral("zlib: inflateInit failed");
        return std::nullopt;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    QByteArray out;
    char chunk[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break; // ran out of input before the stream's end
        if (maxSize > 0 && out.size() > maxSize) {
            inflateEnd(&stream);
            if (error)
                *error = QStringLiteral("zlib: more than %1 bytes").arg(maxSize);
            return std::nullopt;
        }
    }
    const QString reason = stream.msg ? QString::fromLatin1(stream.msg) : QString();
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        if (error)
            *error = QStringLiteral("zlib: ") +
                     (reason.isEmpty() ? QStringLiteral("incomplete or invalid compressed data") : reason);
        return std::nullopt;
    }
    return out;
}
