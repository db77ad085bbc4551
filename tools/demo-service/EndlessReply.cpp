#include "EndlessReply.h"

#include <httplib.h>
#include <memory>

namespace {
const QByteArray ENVELOPE_OPENING = "<resposta><body>";
constexpr qsizetype BLANKS = 65535; // the most a stored block holds
const char ZLIB_HEADER[] = {0x78, 0x01};
} // namespace

QByteArray EndlessReply::storedBlock(const QByteArray& data) {
    // Not the last block: the three header bits are 0, padded to a whole byte, then LEN and its
    // complement, little-endian.
    const auto length = quint16(data.size());
    QByteArray block(1, '\0');
    block.append(char(length & 0xFF)).append(char(length >> 8));
    block.append(char(~length & 0xFF)).append(char((~length >> 8) & 0xFF));
    return block + data;
}

QByteArray EndlessReply::opening(bool binary) {
    if (!binary)
        return ENVELOPE_OPENING;
    return QByteArray(ZLIB_HEADER, sizeof ZLIB_HEADER) + storedBlock(ENVELOPE_OPENING);
}

QByteArray EndlessReply::unit(bool binary) {
    const QByteArray blanks(BLANKS, ' ');
    return binary ? storedBlock(blanks) : blanks;
}

void EndlessReply::answer(httplib::Response& response, bool binary, const httplib::Server& server) {
    const auto first = std::make_shared<const QByteArray>(opening(binary));
    const auto next = std::make_shared<const QByteArray>(unit(binary));
    // A type the HTTP library does not compress: the client gets the bytes as they are sent.
    response.set_chunked_content_provider(
        "application/octet-stream", [first, next, &server](std::size_t offset, httplib::DataSink& sink) {
            if (!server.is_running())
                return false;
            const QByteArray& bytes = offset == 0 ? *first : *next;
            return sink.write(bytes.constData(), std::size_t(bytes.size()));
        });
}
