#pragma once

#include "tv/player/midia/MidiaPiece.h"

#include <QList>
#include <map>

// The on-demand player's piece table: every piece requested since the stream was opened, and the bodies
// of those that have arrived. The bytes held (whole bodies, an FLV-model piece's marker too, since that
// is what memory keeps) are counted so that the player can keep them within its memory budget: pieces
// behind the playing one can be dropped (farthest first) and are then simply not in the table, so that
// they are requested again when a seek goes back to them.
class MidiaPieceTable {
public:
    void clear();

    bool contains(int number) const { return m_records.count(number) > 0; }
    bool arrived(int number) const;
    // The piece once arrived; null before.
    const MidiaPiece* piece(int number) const;
    // A piece requested: in the table, without bytes.
    void add(int number);
    // A piece in the table has arrived; false (and nothing kept) when it is not there.
    bool store(int number, MidiaPiece piece);
    // Drops pieces numbered below `playing`, farthest first, until at most `budget` bytes are held or
    // none is left to drop; answers how many were dropped.
    int keepWithin(qint64 budget, int playing);

    qint64 bytesHeld() const { return m_bytesHeld; }
    int size() const { return int(m_records.size()); }
    // Pieces in the table still without bytes.
    int waiting() const { return m_waiting; }
    QList<int> numbers() const;
    // The numbers of the pieces whose bytes have arrived, ascending.
    QList<int> arrivedNumbers() const;

private:
    struct Record {
        MidiaPiece piece;
        bool arrived = false;
    };
    std::map<int, Record> m_records;
    qint64 m_bytesHeld = 0;
    int m_waiting = 0;
};
