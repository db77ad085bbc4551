#pragma once

#include "StreamDeflate.h"
#include "communication/BackendReply.h"
#include "communication/BackendReplyLimits.h"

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

// The producer list's XML, uncompressed.
inline QByteArray producerXml(qint64 count) {
    return "<r><body><lista_produtora>" +
           QByteArray("<item cd_produtora=\"11\" descricao=\"P\"/>").repeated(count) +
           "</lista_produtora></body></r>";
}

// The most items a producer list may have: the scan's estimate of the tree grows by the same amount with
// every item, and the element limit counts the root, the body and the list besides.
inline qint64 mostProducers() {
    const auto estimate = [](qint64 count) {
        XmlLimitScan scan(BackendReply::scanLimits());
        const QByteArray xml = producerXml(count);
        scan.add(xml.constData(), xml.size());
        scan.finish();
        return scan.treeBytes();
    };
    const qint64 perItem = estimate(2) - estimate(1);
    const qint64 fixed = estimate(1) - perItem;
    return qMin((BackendReplyLimits::maxTreeBytes - fixed) / perItem, BackendReplyLimits::maxElements - 3);
}

// Not hostile: a two-hour medium in six formats, in pieces of two seconds (3600 a format, 21 621
// elements in all), as the service describes a long film.
inline QByteArray longMedium() {
    QByteArray xml = "<r><body><midia cd_midia=\"201\" midia=\"Filme\" duracao=\"7200\" isMp4=\"true\" "
                     "cd_produtora=\"11\" produtora=\"P\" midia_logo=\"7001\">";
    for (int format = 0; format < 6; ++format) {
        xml += "<stream cd_formato_stream=\"" + QByteArray::number(format + 1) +
               "\" formato=\"Formato\" id_tipo=\"V\" filenumber=\"" + QByteArray::number(9000 + format) +
               "\" bitrate=\"2000000\" size=\"1800000000\"><config minBufferTime=\"2\" medBufferTime=\"8\" "
               "maxBufferSize=\"8000000\" lowPriorityDownloadSpeed=\"4000\"><servidor "
               "cd_servidor_conteudo=\"1\" "
               "url=\"http://127.0.0.1/srv1/\"/></config>";
        for (qint64 piece = 0; piece < 3600; ++piece)
            xml += "<piece start=\"" + QByteArray::number(piece * 500000) + "\" size=\"500000\" time=\"" +
                   QByteArray::number(piece * 2000) + "\" duration=\"2000\"/>";
        xml += "</stream>";
    }
    return compressed(xml + "</midia></body></r>");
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
