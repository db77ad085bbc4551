#pragma once

#include <QByteArray>
#include <QList>

// Where a movie fragment (moof + mdat) says its place in the stream: the fragment's sequence number
// and each track fragment's decode time. A live loop plays its fragments again and again; rewriting
// these makes every programme one well-formed stream that starts at time 0.
struct FragmentStamps {
    struct DecodeTime {
        quint32 trackId = 0;
        qsizetype offset = 0; // of the value in the fragment
        bool wide = false;    // 64-bit (tfdt version 1)
        quint64 value = 0;
    };

    qsizetype sequenceOffset = -1; // of mfhd's sequence number; -1 when there is none
    QList<DecodeTime> decodeTimes;

    // The stamps of a fragment that starts with its moof; whatever cannot be found is left out.
    static FragmentStamps find(const QByteArray& fragment);
    // Writes the stamps into a copy of the fragment that starts at `at` of bytes.
    void write(QByteArray& bytes, qsizetype at, quint32 sequence,
               const QList<quint64>& decodeTimeValues) const;
};
