#pragma once

#include "StreamDeflate.h"

#include <QByteArray>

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

inline QByteArray compressed(const QByteArray& xml) {
    return deflateRepeated(xml, {}, 0, {});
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
    static const QByteArray bomb = deflateRepeated({}, QByteArray(1 << 20, '\0'), 1024, {});
    return bomb;
}

// A reply that is XML as far as it goes: a body of 1 GiB of blanks, never closed.
inline QByteArray blankBomb() {
    static const QByteArray bomb = deflateRepeated("<r><body>", QByteArray(1 << 20, ' '), 1024, {});
    return bomb;
}

// A producer list of count items.
inline QByteArray producerList(qint64 count) {
    return deflateRepeated("<r><body><lista_produtora>", "<item cd_produtora=\"11\" descricao=\"P\"/>", count,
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
