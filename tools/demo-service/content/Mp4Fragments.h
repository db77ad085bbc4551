#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// A fragmented MP4 file cut into its init piece (ftyp + moov) and its fragments (moof + mdat), each
// with its place in the file and its time span, taken from the sample durations of the lead track
// (video when there is one, else audio), as the client's converter times them.
class Mp4Fragments {
public:
    struct Fragment {
        QByteArray bytes;
        qint64 offset = 0; // in the file made of the init piece and the fragments in order
        double startMs = 0;
        double durationMs = 0;
    };

    // Reads the file; none (with the reason) when it cannot be cut or timed.
    static std::optional<Mp4Fragments> read(const QByteArray& file, QString* error);

    const QByteArray& init() const { return m_init; }
    const QList<Fragment>& fragments() const { return m_fragments; }
    bool hasVideo() const { return m_hasVideo; }

private:
    QByteArray m_init;
    QList<Fragment> m_fragments;
    bool m_hasVideo = false;
};
