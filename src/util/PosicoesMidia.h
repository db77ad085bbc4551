#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Where the viewer left each medium, so that reopening it goes on from there. Kept in the settings
// store under one key of its own (a client that does not know it leaves it alone): a list of texts
// "cd_midia=seconds", the medium used last first, at most MAX_MEDIA of them, so the store stays small
// however many media are watched. An entry that does not read as a code and a time is skipped (and
// left out of the next write).
//
// Only a place worth going back to is kept: not in a short medium (a clip is watched again from its
// start), not in its first seconds, not near its end (the viewer finished it).
class PosicoesMidia {
public:
    static inline const QString KEY = QStringLiteral("posicoesMidia");
    static constexpr int MAX_MEDIA = 50;
    // Media shorter than this start from the beginning every time.
    static constexpr double MIN_DURATION_SECONDS = 120;
    // A place this close to the start is not worth a resume.
    static constexpr double MIN_POSITION_SECONDS = 10;
    // The end: the last END_SHARE of the medium, and at least its last END_SECONDS.
    static constexpr double END_SECONDS = 10;
    static constexpr double END_SHARE = 0.05;

    // Whether seconds into a medium of duracao seconds is a place to go on from.
    static bool worthResuming(double seconds, double duracao);
    // The stored place of the medium, when there is one worth resuming in a medium of duracao seconds.
    static std::optional<double> posicao(const QString& cdMidia, double duracao);
    // Remembers (first in the list) the place seconds into the medium, or forgets the medium's entry when
    // that place is not worth a resume. Writes the store only when its list changes.
    static void grava(const QString& cdMidia, double seconds, double duracao);

private:
    struct Entry {
        QString cdMidia;
        double seconds = 0;
    };
    static QList<Entry> read();
    static std::optional<Entry> parse(const QString& text);
    static QStringList texts(const QList<Entry>& entries);
};
