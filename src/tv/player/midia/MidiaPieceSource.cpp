/*
 * Turns a piece number into a queued download, and the body that comes back into a table entry and
 * a signal. The number enters the table first, the request follows, and the downloader hands the
 * body to pieceReceived. A stream must be open before an address or request is built, since both
 * read m_stream unchecked.
 */
#include "tv/player/midia/MidiaPieceSource.h"

#include "tv/player/midia/MidiaPieceName.h"
#include "tv/player/midia/MidiaStream.h"

#include <QUrl>

MidiaPieceSource::MidiaPieceSource(HttpGetter& http, MidiaDownloader::JobStarting starting, QObject* parent)
    : QObject(parent),
      m_downloader(new MidiaDownloader(
          http, std::move(starting),
          [this](int number, const QByteArray& body) { return pieceReceived(number, body); }, this)) {}

void MidiaPieceSource::open(const MidiaStream& stream, const QString& streamUrl) {
    // Entries left from the former stream would make downloadPiece skip the same numbers of the
    // new one.
    if (m_stream)
        close();
    m_stream = &stream;
    m_streamUrl = streamUrl;
}

void MidiaPieceSource::close() {
    m_stream = nullptr;
    m_streamUrl.clear();
    m_table.clear();
    m_downloader->newEpoch();
}

void MidiaPieceSource::downloadPiece(int n) {
    // A piece still on its way is in the table too, so it is not queued twice.
    if (!m_stream || m_table.contains(n))
        return;
    // Entered before it is queued, because pieceReceived keeps only bodies whose number is in the
    // table.
    m_table.add(n);
    m_downloader->enqueue(n, pieceRequest(n));
}

QString MidiaPieceSource::pieceUrl(int n) const {
    QString name;
    if (m_stream->isMp4) {
        const MidiaStream::Piece& piece = m_stream->pieceList.at(n);
        name = MidiaPieceName::cryptRequestMp4(m_stream->fileNumber, piece.start, piece.size);
    } else {
        name = MidiaPieceName::cryptRequestFlv(m_stream->fileNumber, n);
    }
    return m_streamUrl + QLatin1Char('/') + name + QStringLiteral(".swf");
}

MidiaDownloader::Request MidiaPieceSource::pieceRequest(int n) const {
    // For example 65000 bytes at 500 kbit/s last 1040 ms, which gives a deadline of 4160 ms.
    const double deadline = PIECE_DEADLINE_FACTOR * m_stream->msAtBitrate(m_stream->pieceBytes(n));
    // The limit is applied while the value is still a double, as converting one beyond the 64-bit
    // range is undefined.
    return {QUrl(pieceUrl(n)), m_stream->maxPieceBody(n), qint64(qMin(deadline, PIECE_DEADLINE_MAX_MS))};
}

std::optional<MidiaPiece> MidiaPieceSource::readBody(bool isMp4, const QByteArray& body) {
    if (isMp4)
        return MidiaPiece{body, 0};
    // The empty check comes first because at(0) needs at least one byte.
    if (body.isEmpty() || body.at(0) != FLV_PIECE_MARKER)
        return std::nullopt;
    return MidiaPiece{body, 1};
}

bool MidiaPieceSource::pieceReceived(int n, const QByteArray& body) {
    std::optional<MidiaPiece> piece = readBody(m_stream->isMp4, body);
    if (!piece)
        return false;
    // A piece no longer in the table (dropped while it came) is no failure of the server.
    if (!m_table.store(n, std::move(*piece)))
        return true;
    emit pieceStored(n);
    return true;
}
