#pragma once

#include <QByteArray>

// The converter's state for one track of the current movie.
struct TrackInfo {
    static inline const QByteArray VIDEO = QByteArrayLiteral("vide");
    static inline const QByteArray AUDIO = QByteArrayLiteral("soun");

    QByteArray type;
    quint32 trackId = 0;
    quint32 timeScale = 0;
    quint32 defaultSampleDuration = 0;
    // The track's running time in milliseconds, fractions kept, carried from piece to piece.
    double lastTimeStamp = 0;
};
