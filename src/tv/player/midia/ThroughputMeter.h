#pragma once

#include <QtGlobal>

// How fast the pieces come, from the player's own downloads. Time counts only while at least one
// download is under way (from its request to its end), so two workers sharing the link measure the
// link, not half of it, and an idle link is no slowness. The wait for each piece's first byte counts:
// on a long round trip it is part of what a piece costs, and a format chosen without it stalls. A
// sample is taken at the end of every download of at least MIN_SAMPLE_BYTES: the bytes and the busy
// time since the previous sample. Two exponential moving averages follow the samples, a fast
// one that sees a drop at once and a slow one that rides over short bursts; the lower is the estimate,
// so the estimate falls quickly and rises with care.
class ThroughputMeter {
public:
    static constexpr qint64 MIN_SAMPLE_BYTES = 16 * 1024;
    static constexpr double FAST_HALF_LIFE_S = 2.0;
    static constexpr double SLOW_HALF_LIFE_S = 8.0;

    // A download was asked for.
    void transferStarted(qint64 nowMs);
    // Bytes of a download under way arrived.
    void bytesArrived(qint64 bytes);
    // A download under way ended (completed or not); bodyBytes is the size of its
    // body: a small one only adds its bytes to the next sample.
    void transferEnded(qint64 nowMs, qint64 bodyBytes);

    // The estimate in kbit/s; 0 until a sample was taken.
    double kbps() const;
    bool hasEstimate() const { return m_samples > 0; }
    int samples() const { return m_samples; }
    // Forgets everything (a new medium).
    void reset() { *this = ThroughputMeter(); }

private:
    // An average that weighs each sample by the seconds it lasted, corrected for its empty start.
    class Average {
    public:
        explicit Average(double halfLifeS) : m_halfLifeS(halfLifeS) {}
        void add(double weightS, double value);
        double value() const;

    private:
        double m_halfLifeS;
        double m_estimate = 0;
        double m_totalWeightS = 0;
    };

    void accountBusyTime(qint64 nowMs);
    void takeSample();

    int m_transfers = 0;
    qint64 m_busySinceMs = 0;
    qint64 m_pendingBytes = 0;
    qint64 m_pendingMs = 0;
    int m_samples = 0;
    Average m_fast{FAST_HALF_LIFE_S};
    Average m_slow{SLOW_HALF_LIFE_S};
};
