#pragma once

#include <QList>
#include <QtGlobal>
#include <limits>

// When the on-demand player, left to choose the format itself, moves to another one, and to which.
// The target is the highest format whose bitrate with a quarter of headroom fits the throughput
// estimate (the lowest when none fits). Down is at once: when the estimate falls below the bitrate of
// the format in use, or when the buffer, after it had filled, falls under minBufferTime plus one piece.
// Up is with care: only while the buffer is kept full (at medBufferTime, less the piece the player is
// about to add) and a higher target has held for
// UP_HOLD_MS, and then to the lowest target seen in that time. Never two switches within MIN_SWITCH_GAP_MS,
// never during a seek, never without an estimate. The rule only answers; the player makes the switch and
// tells it (switched).
class AutoFormatRule {
public:
    static constexpr double HEADROOM = 1.25;
    static constexpr qint64 UP_HOLD_MS = 10000;
    static constexpr qint64 MIN_SWITCH_GAP_MS = 10000;
    // A format left for a lower one within the last RECENT_DOWN_MS is taken again only after a hold
    // of RETURN_HOLD_MS: a link that just failed it has to show it is back, or the player swings.
    static constexpr qint64 RECENT_DOWN_MS = 60000;
    static constexpr qint64 RETURN_HOLD_MS = 30000;

    struct Situation {
        qint64 nowMs = 0;
        bool hasEstimate = false;
        double estimateKbps = 0;
        double bufferSeconds = 0;
        double minBufferTime = 0;
        double medBufferTime = 0;
        double pieceSeconds = 0;
        bool seeking = false;
    };

    // The formats' bitrates in kbit/s, in the format list's order.
    void setBitrates(const QList<int>& bitrates);
    // The format to start with before anything is measured: the lowest, which plays on any link.
    int startIndex() const;
    // The highest format that fits the estimate (the lowest when none fits); -1 without formats.
    int fittingIndex(double estimateKbps) const;
    // The format to switch to now, or -1 to stay on `current`.
    int decide(int current, const Situation& situation);
    // The player switched (or started, or sought) at nowMs: the gap and the hold count from here, and
    // the buffer has to fill again before its fall counts.
    void switched(qint64 nowMs);
    // The player sought: the buffer fills again from nothing, which is no fall, and the hold starts
    // again; the gap since the last switch stays.
    void sought();

private:
    int bitrate(int index) const { return m_bitrates.value(index); }
    int nextLower(int current) const;
    bool bufferFellLow(const Situation& situation);
    // Whether a higher target has held, with the buffer full enough, for UP_HOLD_MS (m_upTarget).
    bool holdsUp(int current, int fitting, const Situation& situation);

    QList<int> m_bitrates;
    qint64 m_lastSwitchMs = std::numeric_limits<qint64>::min() / 2;
    qint64 m_upSinceMs = -1;
    // The target of the running hold: the lowest that fitted since it began.
    int m_upTarget = -1;
    // The bitrate of the format last left for a lower one, and when.
    int m_leftBitrate = 0;
    qint64 m_leftAtMs = 0;
    bool m_bufferFilled = false;
};
