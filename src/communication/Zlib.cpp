#include "communication/Zlib.h"

#include <zlib.h>

QByteArray Zlib::compress(const QByteArray& bytes) {
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(bytes.constData()), uLong(bytes.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return QByteArray();
    out.resize(qsizetype(size));
    return out;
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
