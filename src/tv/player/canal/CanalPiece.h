#pragma once

#include <QByteArray>
#include <QString>
#include <limits>
#include <memory>
#include <optional>

// One live piece: its number, its body as received with where the payload starts (everything after the
// piece's own header) and what its information says (title on air, generation time and duration,
// whether it opens a new stream).
class CanalPiece {
public:
    static constexpr double NOT_SET = std::numeric_limits<double>::quiet_NaN();

    explicit CanalPiece(qint32 number = 0) : number(number) {}

    qint32 number;
    // The body as it came off the network: absent until the piece is complete, and again once the
    // player has been handed it.
    std::optional<QByteArray> bytes;
    // Where the payload starts in bytes (0 for MP4 pieces, which have no header of their own). The
    // player hands the body on from there, as the engine takes it, so the payload is never cut out.
    qsizetype payloadStart = 0;
    bool isHeader = false;
    // Milliseconds since 1970 UTC; NaN on closed-channel pieces that are not headers.
    double timestamp = NOT_SET;
    // Milliseconds; NaN on closed-channel pieces.
    double pieceTime = NOT_SET;
    // Closed-channel header pieces: the timeline id (an unsigned 64-bit integer).
    double cd_linha_tempo = 0;

    // Layout A (closed-channel headers): descricao, cd_midia, "E" for erro, timestamp; one a line.
    void setExtraData(const QString& text);
    // Layout B (open-channel pieces): timestamp, pieceTime, descricao; one a line.
    void setExtraDataA(const QString& text);
    // Layout C (MP4 pieces): a JSON object (no text at all counts as "{}"). False, and nothing
    // changed, when the text is not a JSON object.
    bool parsePieceInfo(const std::optional<QString>& json);

    const std::optional<QString>& descricao() const { return m_descricao; }
    double cd_midia() const { return m_cd_midia; }
    bool erro() const { return m_erro; }

    // A copy without the payload: what the catch-up estimate still reads once the piece is handed out.
    std::shared_ptr<CanalPiece> withoutBytes() const;

private:
    std::optional<QString> m_descricao;
    double m_cd_midia = NOT_SET;
    bool m_erro = false;
};

using CanalPiecePtr = std::shared_ptr<CanalPiece>;
