#pragma once

#include <QStringView>
#include <optional>

// What an on-demand piece name asks for: the inverse of MidiaPieceName. A name does not say its model;
// the file number (the same in both readings) says which stream, and the stream's model which reading
// holds.
struct Mp4PieceAddress {
    qint64 fileNumber = 0;
    qint64 start = 0;
    qint64 size = 0;
};

struct FlvPieceAddress {
    qint64 fileNumber = 0;
    qint64 piece = 0;
};

class MidiaPieceNameReader {
public:
    // The file number a name starts with, or none when it is no name of either model.
    static std::optional<qint64> fileNumberOf(QStringView name);
    // The name read in one model; none unless it is exactly what the client writes for that address.
    static std::optional<Mp4PieceAddress> readMp4(QStringView name);
    static std::optional<FlvPieceAddress> readFlv(QStringView name);
};
