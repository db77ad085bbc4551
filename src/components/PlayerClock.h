#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The clock of the live player: the time of the picture on screen, "JJ:NN:SS" in local time, or
// "--:--:--" while it is not known.
class PlayerClock {
public:
    static inline const QString kUnknown = QStringLiteral("--:--:--");

    // The clock value D. MP4 and open channels: the timestamp of lastAddedPiece (milliseconds since 1970
    // UTC; none while no piece was appended) less the engine's buffer length; closed channels:
    // startTimestamp plus the engine's playhead time. Either way the seconds are moved on the date's own
    // seconds and the fraction of a second that results is dropped.
    static std::optional<QDateTime> clockValue(bool mp4OrOpen, std::optional<qint64> lastAddedPieceTimestamp,
                                               const QDateTime& startTimestamp, double bufferLength,
                                               double time);
    // lb_tempo: D as "JJ:NN:SS", or "--:--:--" without one.
    static QString lb_tempo(const std::optional<QDateTime>& clock);
    // Whether the picture is moving, so that the status overlay may go: the previous refresh had a
    // clock value, this one differs, the engine shows frames and holds more than 0.1 s.
    static bool pictureMoving(const std::optional<QDateTime>& previous, const std::optional<QDateTime>& clock,
                              double currentFps, double bufferLength);

private:
    // date with seconds added to its seconds field, the resulting fraction of a second dropped.
    static QDateTime addToSeconds(const QDateTime& date, double seconds);
};
