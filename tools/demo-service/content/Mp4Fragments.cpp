/*
 * Cuts a fragmented MP4 file into an init piece and fragments, and works out where each fragment
 * lies and when it plays. The file is split first, then the init piece is parsed to choose a lead
 * track, and the sample durations of that track are summed fragment by fragment. A fragment's
 * start is thus the sum of what precedes it, not a time read from its own boxes. Failures give
 * none and write the reason through error, which must point to a string.
 */
#include "content/Mp4Fragments.h"

#include "MediaGen.h"
#include "tv/util/MediaError.h"
#include "tv/util/mp4/boxes/HandlerReferenceBox.h"
#include "tv/util/mp4/boxes/MediaBox.h"
#include "tv/util/mp4/boxes/MediaHeaderBox.h"
#include "tv/util/mp4/boxes/MovieBox.h"
#include "tv/util/mp4/boxes/MovieExtendsBox.h"
#include "tv/util/mp4/boxes/MovieFragmentBox.h"
#include "tv/util/mp4/boxes/SegmentParser.h"
#include "tv/util/mp4/boxes/TrackBox.h"
#include "tv/util/mp4/boxes/TrackExtendsBox.h"
#include "tv/util/mp4/boxes/TrackHeaderBox.h"

#include <mutex>

namespace {
// The track whose sample durations time the fragments.
struct LeadTrack {
    quint32 id = 0;
    quint32 timescale = 0;
    // Stays 0 when the movie box gives no default for the track; samples without a duration of
    // their own may then add no time.
    quint32 defaultDuration = 0;
    bool video = false;
};

// The first match in list order; a box of another type fails the cast and is passed over.
template <class T> std::shared_ptr<const T> firstOf(const QList<std::shared_ptr<const Box>>& boxes) {
    for (const auto& box : boxes)
        if (auto found = std::dynamic_pointer_cast<const T>(box))
            return found;
    return nullptr;
}

// The first video track wins, wherever it stands; the first audio track holds the place until one
// is met.
std::optional<LeadTrack> leadTrackOf(const MovieBox& moov) {
    std::optional<LeadTrack> lead;
    for (const auto& trak : moov.traks()) {
        const MediaBox* mdia = trak->mdia();
        // A timescale of 0 is refused here because read() divides by it.
        if (!trak->tkhd() || !mdia || !mdia->hdlr() || !mdia->mdhd() || mdia->mdhd()->timescale() == 0)
            continue;
        const QByteArray type = mdia->hdlr()->type();
        if (type != "vide" && type != "soun")
            continue;
        if (lead && (lead->video || type != "vide"))
            continue;
        lead = LeadTrack{trak->tkhd()->id(), mdia->mdhd()->timescale(), 0, type == "vide"};
    }
    if (lead && moov.mvex())
        for (const auto& trex : moov.mvex()->trexs())
            if (trex->trackId() == lead->id)
                lead->defaultDuration = trex->defaultSampleDuration();
    return lead;
}

// The lead track's time units in one fragment.
quint64 unitsOf(const MovieFragmentBox& moof, const LeadTrack& lead) {
    quint64 units = 0;
    for (const auto& traf : moof.trafs()) {
        const TrackFragmentHeaderBox* tfhd = traf->tfhd();
        if (!tfhd || tfhd->trackId() != lead.id)
            continue;
        // The fragment's own default goes before the movie-wide one.
        const quint32 fallback =
            tfhd->defaultSampleDurationPresent() ? tfhd->defaultSampleDuration() : lead.defaultDuration;
        for (const auto& trun : traf->truns()) {
            // The size list sets the sample count, and samples past the end of the duration list
            // take the fallback: 3 sizes, durations 1000 and 1000 and a fallback of 500 give 2500
            // units.
            const qsizetype samples = trun->sampleSize().size();
            for (qsizetype i = 0; i < samples; ++i)
                units += i < trun->sampleDuration().size() ? trun->sampleDuration().at(i) : fallback;
        }
    }
    return units;
}

// The box reader keeps the audio fields of the last sample entry class-wide: one reading at a time.
std::mutex readerMutex;
} // namespace

std::optional<Mp4Fragments> Mp4Fragments::read(const QByteArray& file, QString* error) {
    const auto split = mediagen::splitAtMoof(file, error);
    if (!split)
        return std::nullopt;
    // Held until the method returns, since the init piece and then the fragments all go through
    // the box reader.
    std::lock_guard lock(readerMutex);
    Mp4Fragments result;
    result.m_init = split->init;
    try {
        ByteBuffer initBuffer(split->init);
        const auto moov = firstOf<MovieBox>(SegmentParser::parse(initBuffer));
        const auto lead = moov ? leadTrackOf(*moov) : std::nullopt;
        if (!lead) {
            *error = QStringLiteral("no audio or video track in the movie box");
            return std::nullopt;
        }
        result.m_hasVideo = lead->video;
        qint64 offset = split->init.size();
        // Summed in whole track units and turned into milliseconds per fragment, so rounding does
        // not pile up: at a timescale of 90000, fragments of 180000 units start at 0, 2000 and
        // 4000 ms.
        quint64 units = 0;
        for (const QByteArray& bytes : split->fragments) {
            ByteBuffer buffer(bytes);
            const auto moof = firstOf<MovieFragmentBox>(SegmentParser::parse(buffer));
            if (!moof) {
                *error = QStringLiteral("a fragment without its movie fragment box");
                return std::nullopt;
            }
            const quint64 fragmentUnits = unitsOf(*moof, *lead);
            // Both running totals still exclude this fragment here, which makes them its start;
            // they move on afterwards.
            result.m_fragments.append(Fragment{bytes, offset, units * 1000.0 / lead->timescale,
                                               fragmentUnits * 1000.0 / lead->timescale});
            units += fragmentUnits;
            offset += bytes.size();
        }
    } catch (const MediaError& failure) {
        *error = failure.message();
        return std::nullopt;
    }
    return result;
}
