/*
 * Keeps one record per piece number in ascending order; a record begins as waiting, becomes
 * arrived when its body is stored, and leaves by being dropped or cleared. The byte and waiting
 * counts are running totals, so each change to the records must adjust them too.
 */
#include "tv/player/midia/MidiaPieceTable.h"

#include <utility>

void MidiaPieceTable::clear() {
    m_records.clear();
    m_bytesHeld = 0;
    m_waiting = 0;
}

bool MidiaPieceTable::arrived(int number) const {
    const auto found = m_records.find(number);
    return found != m_records.end() && found->second.arrived;
}

// The pointer holds until the record is dropped or cleared; adding other pieces does not move it.
const MidiaPiece* MidiaPieceTable::piece(int number) const {
    const auto found = m_records.find(number);
    return found != m_records.end() && found->second.arrived ? &found->second.piece : nullptr;
}

void MidiaPieceTable::add(int number) {
    // An existing record is left as it is, so adding a number again neither loses its body nor
    // counts it as waiting twice.
    if (m_records.emplace(number, Record{}).second)
        ++m_waiting;
}

bool MidiaPieceTable::store(int number, MidiaPiece piece) {
    const auto found = m_records.find(number);
    if (found == m_records.end())
        return false;
    Record& record = found->second;
    // A second body replaces the first: with 500 bytes held, 120 bytes in place of 100 give 520.
    if (record.arrived)
        m_bytesHeld -= record.piece.body.size();
    else
        --m_waiting;
    record.piece = std::move(piece);
    record.arrived = true;
    m_bytesHeld += record.piece.body.size();
    return true;
}

int MidiaPieceTable::keepWithin(qint64 budget, int playing) {
    int dropped = 0;
    // With pieces 1, 2 and 3 of 40 bytes each, budget 90 and piece 3 playing, only piece 1 goes
    // and 80 bytes stay.
    for (auto it = m_records.begin(); m_bytesHeld > budget && it != m_records.end() && it->first < playing;) {
        // A waiting record frees no bytes, and without it store would refuse the body when it
        // comes.
        if (!it->second.arrived) {
            ++it;
            continue;
        }
        m_bytesHeld -= it->second.piece.body.size();
        it = m_records.erase(it);
        ++dropped;
    }
    return dropped;
}

QList<int> MidiaPieceTable::numbers() const {
    QList<int> list;
    for (const auto& [number, record] : m_records)
        list.append(number);
    return list;
}

QList<int> MidiaPieceTable::arrivedNumbers() const {
    QList<int> list;
    for (const auto& [number, record] : m_records)
        if (record.arrived)
            list.append(number);
    return list;
}
