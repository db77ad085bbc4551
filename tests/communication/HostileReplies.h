#pragma once

#include <QByteArray>
#include <zlib.h>

// The smallest backend replies that crashed, froze or exhausted the client, made on demand (the large
// ones are never stored). Each is the reply's bytes on the wire, zlib-compressed as the binary format
// sends them.
namespace HostileReplies {

// levels nested elements (with the root and the body as two of them) inside `before` and `after`.
inline QByteArray nested(const QByteArray& before, int levels, const QByteArray& after) {
    QByteArray xml = before;
    for (int i = 0; i < levels; ++i)
        xml += "<a>";
    for (int i = 0; i < levels; ++i)
        xml += "</a>";
    return xml + after;
}

// deflate, level 9, of head, then `count` copies of filler, then tail, without holding the whole text.
inline QByteArray compressStream(const QByteArray& head, const QByteArray& filler, qint64 count,
                                 const QByteArray& tail) {
    z_stream stream{};
    deflateInit(&stream, 9);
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

inline QByteArray compressed(const QByteArray& xml) {
    return compressStream(xml, {}, 0, {});
}

// An error reply with debug set, a negative code and a body 5000 elements deep: the compact text of the
// body was written by a recursion that ran out of stack.
inline QByteArray deepDebugError() {
    return compressed(
        nested("<r error=\"-1\" debug=\"true\"><message>m</message><body>", 5000, "</body></r>"));
}

// A success reply 100 000 elements deep: the parse took minutes on the one thread.
inline QByteArray deepSuccess() {
    return compressed(nested("<r><body>", 100000, "</body></r>"));
}

// 1 GiB of zero bytes behind about 1 MB.
inline QByteArray zeroBomb() {
    static const QByteArray bomb = compressStream({}, QByteArray(1 << 20, '\0'), 1024, {});
    return bomb;
}

// A reply that is XML as far as it goes: a body of 1 GiB of blanks, never closed.
inline QByteArray blankBomb() {
    static const QByteArray bomb = compressStream("<r><body>", QByteArray(1 << 20, ' '), 1024, {});
    return bomb;
}

// A producer list of count items.
inline QByteArray producerList(qint64 count) {
    return compressStream("<r><body><lista_produtora>", "<item cd_produtora=\"11\" descricao=\"P\"/>", count,
                          "</lista_produtora></body></r>");
}

// count attributes with distinct names, perElement to an element: the parser compared each with every
// other one of its element.
inline QByteArray manyAttributes(qint64 count, qint64 perElement) {
    QByteArray xml = "<r><body>";
    for (qint64 i = 0; i < count; ++i) {
        if (i % perElement == 0)
            xml += i == 0 ? "<e" : "/><e";
        xml += " a" + QByteArray::number(i) + "=\"\"";
    }
    return compressed(xml + "/></body></r>");
}

} // namespace HostileReplies
