#pragma once

#include "tv/player/midia/MidiaDownloader.h"
#include "tv/player/midia/MidiaPiece.h"
#include "tv/player/midia/MidiaPieceTable.h"

#include <QObject>
#include <QString>
#include <optional>

class HttpGetter;
class MidiaStream;

// Where the on-demand player's pieces come from: the pieces of the open stream, asked for under their
// scrambled names on its content server with the body cap and deadline each may have, fetched by the
// download jobs and checked as they arrive. A piece that passes goes into the piece table as it came,
// with where its media begins (behind the FLV model's marker), and pieceStored tells the player, which
// only feeds. Closing drops the table and begins a new download epoch, so that a job still running for
// the closed stream stores nothing when it ends.
class MidiaPieceSource : public QObject {
    Q_OBJECT
public:
    // The first byte of every FLV-model piece.
    static constexpr char FLV_PIECE_MARKER = char(0xF1);
    // A piece's overall deadline is this many times what it lasts at the stream's bitrate...
    static constexpr double PIECE_DEADLINE_FACTOR = 4;
    // ...kept within what a timer can hold whatever numbers the descriptor has.
    static constexpr double PIECE_DEADLINE_MAX_MS = 24.0 * 3600 * 1000;

    // `starting` runs at the start of every download job (the regular keep-alive check).
    MidiaPieceSource(HttpGetter& http, MidiaDownloader::JobStarting starting, QObject* parent = nullptr);

    // From now on pieces are those of `stream` on the server at `streamUrl`; what another stream left
    // is dropped. The stream must outlive the source's use of it (the descriptor holds it).
    void open(const MidiaStream& stream, const QString& streamUrl);
    // Every piece dropped, a new download epoch; nothing is asked for until the next open.
    void close();
    // Asks for piece n of the open stream, unless it is in the table already (`downloadPiece`).
    void downloadPiece(int n);
    // Drops arrived pieces behind `playing` while more than `budget` bytes are held; answers how many.
    int keepWithin(qint64 budget, int playing) { return m_table.keepWithin(budget, playing); }

    // Piece n's address on the server: the server's address, "/", the piece's name and ".swf".
    QString pieceUrl(int n) const;
    // How piece n is asked for: its address, its body cap and its overall deadline.
    MidiaDownloader::Request pieceRequest(int n) const;
    // A body with status 200 read as a piece of the MP4 model (`isMp4`) or the FLV model; none when it
    // is no piece: an FLV-model body that does not start with the marker (an error page, a cut answer).
    static std::optional<MidiaPiece> readBody(bool isMp4, const QByteArray& body);

    const MidiaStream* stream() const { return m_stream; }
    const MidiaPieceTable& table() const { return m_table; }
    MidiaDownloader& downloader() { return *m_downloader; }
    const MidiaDownloader& downloader() const { return *m_downloader; }

signals:
    // Piece `number` of the open stream arrived and is in the table.
    void pieceStored(int number);

private:
    bool pieceReceived(int n, const QByteArray& body);

    const MidiaStream* m_stream = nullptr;
    QString m_streamUrl;
    MidiaPieceTable m_table;
    MidiaDownloader* m_downloader = nullptr;
};
