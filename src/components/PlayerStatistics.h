#pragma once

#include <QString>
#include <QStringList>

// The live player's statistics overlay (lb_debug): eight lines on the ready pieces, the engine's buffer
// and rates, the measured speed and the player's phase. Decimals use a point.
class PlayerStatistics {
public:
    struct Readings {
        int readyPieces = 0;               // readyPieces, not yet appended
        double bufferLength = 0;           // engine, seconds
        double bufferTime = 0;             // engine setting, seconds
        int nominalBitrate = 0;            // kbit/s
        double playbackBytesPerSecond = 0; // engine
        int actualBitrate = 0;             // kbit/s, from the downloader
        int videoHeight = 0;               // engine
        double currentFps = 0;             // engine
        QString phase;                     // the player's phase
    };

    static QStringList lines(const Readings& readings);
    static QString lb_debug(const Readings& readings) { return lines(readings).join(QLatin1Char('\n')); }
};
