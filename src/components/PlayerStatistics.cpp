/*
 * Turns one snapshot of readings into the overlay's text; values are formatted on the spot and
 * nothing is kept between calls.
 */
#include "components/PlayerStatistics.h"

namespace {
QString fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}
} // namespace

QStringList PlayerStatistics::lines(const Readings& r) {
    // The order here is the order on screen. Bitrate Atual converts bytes per second to kilobits
    // with 1024 bytes to the kilobyte: 128000 / 1024 * 8 gives 1000kbps.
    return {QStringLiteral("Pacotes: ") + QString::number(r.readyPieces),
            QStringLiteral("ActBuffer: ") + fixed(r.bufferLength, 1),
            QStringLiteral("MinBuffer: ") + fixed(r.bufferTime, 1),
            QStringLiteral("Bitrate Nominal: ") + QString::number(r.nominalBitrate) + QStringLiteral("kbps"),
            QStringLiteral("Bitrate Atual: ") + fixed(r.playbackBytesPerSecond / 1024 * 8, 0) +
                QStringLiteral("kbps"),
            QStringLiteral("Internet: ") + QString::number(r.actualBitrate) + QStringLiteral("kbps"),
            QStringLiteral("Stream: ") + QString::number(r.videoHeight) + QStringLiteral("p ") +
                fixed(r.currentFps, 1) + QStringLiteral("fps"),
            QStringLiteral("Fase: ") + r.phase};
}
