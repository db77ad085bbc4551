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

Zlib::Outcome Zlib::inflate(const QByteArray& bytes, qsizetype maxSize, const Sink& take, QString* error) {
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = QStringLiteral("zlib: ") + reason;
        return Outcome::Failed;
    };
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return fail(QStringLiteral("inflateInit failed"));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    char chunk[65536];
    qsizetype produced = 0;
    int status = Z_OK;
    Outcome outcome = Outcome::Complete;
    QString reason;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = ::inflate(&stream, Z_NO_FLUSH);
        const qsizetype size = qsizetype(sizeof chunk - stream.avail_out);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            reason = stream.msg ? QString::fromLatin1(stream.msg) : QString();
            break;
        }
        if (maxSize > 0 && produced + size > maxSize) {
            reason = QStringLiteral("more than %1 bytes").arg(maxSize);
            status = Z_DATA_ERROR;
            break;
        }
        produced += size;
        if (size > 0 && !take(chunk, size)) {
            outcome = Outcome::Stopped;
            break;
        }
        // Z_BUF_ERROR here: the input ran out before the stream's end.
    }
    inflateEnd(&stream);
    if (outcome == Outcome::Stopped || status == Z_STREAM_END)
        return outcome;
    return fail(reason.isEmpty() ? QStringLiteral("incomplete or invalid compressed data") : reason);
}

std::optional<QByteArray> Zlib::decompress(const QByteArray& bytes, QString* error, qsizetype maxSize) {
    QByteArray out;
    const Outcome outcome = inflate(
        bytes, maxSize,
        [&out](const char* data, qsizetype size) {
            out.append(data, size);
            return true;
        },
        error);
    if (outcome != Outcome::Complete)
        return std::nullopt;
    return out;
}
