/*
 * Walks the boxes of each piece in order and turns them into FLV bytes. A movie box fills the
 * track tables and gives the configuration tags, a fragment box is only remembered, and a media
 * data box is cut into samples by the remembered fragment, so samples come out only in the order
 * moov, moof, mdat. Tracks and the last fragment are members, so these boxes may arrive in
 * separate calls to convert. Samples first become FLVTag objects, gathered per media data box,
 * which FLVMuxer then writes together.
 */
#include "tv/util/flv/FLVConverter.h"

#include "tv/util/MediaError.h"
#include "tv/util/flv/FLVMuxer.h"
#include "tv/util/flv/NalUnit.h"
#include "tv/util/mp4/boxes/MediaDataBox.h"
#include "tv/util/mp4/boxes/MovieBox.h"
#include "tv/util/mp4/boxes/MovieFragmentBox.h"
#include "tv/util/mp4/boxes/SegmentParser.h"

#include <cmath>

namespace {

[[noreturn]] void fail(const QString& what) {
    throw MediaError(QStringLiteral("[FLVConverter]: ") + what);
}

// The first bytes are moved in, so a piece with a single output-giving box needs no copy here.
void append(ByteBuffer& output, ByteBuffer&& bytes) {
    if (output.isEmpty())
        output = std::move(bytes);
    else
        output.writeBytes(bytes);
}

// The tag's whole milliseconds; the 32-bit field wraps rather than overflows.
quint32 wholeMilliseconds(double time) {
    // A time of 4294967297.5 is floored to 4294967297 and leaves a remainder of 1. Without fmod, a
    // value too large for the integer type would make the conversion undefined.
    return quint32(quint64(std::fmod(std::floor(time), 4294967296.0)));
}

// Checks the whole chain of boxes that enterTrack and the header builders dereference afterwards
// without looking again. Only the first entry counts; its data() must not be null because the
// configuration tag copies it.
const SampleEntry& firstSampleEntry(const TrackBox& trak, const MediaBox& mdia, quint32 id) {
    if (!trak.tkhd() || !mdia.mdhd() || !mdia.minf() || !mdia.minf()->stbl() || !mdia.minf()->stbl()->stsd())
        fail(QStringLiteral("track %1 lacks 'tkhd', 'mdhd', 'minf', 'stbl' or 'stsd'").arg(id));
    const auto& entries = mdia.minf()->stbl()->stsd()->sampleEntries();
    if (entries.isEmpty())
        fail(QStringLiteral("track %1 has no sample entry").arg(id));
    if (!entries.first()->data())
        fail(QStringLiteral("track %1 is neither 'avc1' nor 'mp4a'").arg(id));
    return *entries.first();
}

} // namespace

// Joins the handlers' buffers in box order. A box that fails discards the output of the boxes
// before it in the same call.
ByteBuffer FLVConverter::convert(ByteBuffer& input) {
    ByteBuffer output;
    for (const std::shared_ptr<const Box>& box : SegmentParser::parse(input)) {
        switch (box->boxTypeCode()) {
        case Box::code("moov"):
            append(output, processMovieBox(static_cast<const MovieBox&>(*box)));
            break;
        case Box::code("moof"):
            processMovieFragmentBox(std::static_pointer_cast<const MovieFragmentBox>(box));
            break;
        case Box::code("mdat"):
            append(output, processMediaDataBox(static_cast<const MediaDataBox&>(*box)));
            break;
        default:
            break;
        }
    }
    return output;
}

const TrackInfo* FLVConverter::trackByType(const QByteArray& type) const {
    return m_tracksByType.value(type).get();
}

// An unknown ID gives an empty shared pointer, hence null. The raw pointer is good only until the
// next movie box clears the tables.
const TrackInfo* FLVConverter::trackById(quint32 trackId) const {
    return m_tracksById.value(trackId).get();
}

ByteBuffer FLVConverter::processMovieBox(const MovieBox& moov) {
    ByteBuffer output = FLVMuxer::writeFileStart();
    m_tracksByType.clear();
    m_tracksById.clear();
    for (const auto& trak : moov.traks())
        enterTrack(*trak, moov, output);
    return output;
}

void FLVConverter::enterTrack(const TrackBox& trak, const MovieBox& moov, ByteBuffer& output) {
    const MediaBox* mdia = trak.mdia();
    if (!mdia || !mdia->hdlr())
        fail(QStringLiteral("a track without 'mdia' or 'hdlr'"));
    const QByteArray type = mdia->hdlr()->type();
    // Tracks of other kinds are not entered, so their fragments are skipped later instead of
    // failing.
    if (type != TrackInfo::VIDEO && type != TrackInfo::AUDIO)
        return;
    // The 0 serves only the error text, since firstSampleEntry refuses a track without 'tkhd'.
    const quint32 id = trak.tkhd() ? trak.tkhd()->id() : 0;
    const SampleEntry& entry = firstSampleEntry(trak, *mdia, id);
    if (!moov.mvex())
        fail(QStringLiteral("a movie without 'mvex'"));
    // Sample times and composition offsets are divided by the time scale.
    if (mdia->mdhd()->timescale() == 0)
        fail(QStringLiteral("track %1 has a time scale of 0").arg(id));

    // Both tables point to the same object, so the running time that convertRun advances through
    // the ID table is also seen through the type table. The default duration stays 0 if no 'trex'
    // names this track.
    auto track = std::make_shared<TrackInfo>(TrackInfo{type, id, mdia->mdhd()->timescale(), 0, 0});
    m_tracksByType.insert(type, track);
    m_tracksById.insert(id, track);
    for (const auto& trex : moov.mvex()->trexs())
        if (trex->trackId() == id)
            track->defaultSampleDuration = trex->defaultSampleDuration();
    const FLVTag header = type == TrackInfo::VIDEO ? buildFlvVideoHeader(entry) : buildFlvAudioHeader(entry);
    FLVMuxer::writeTag(header, output);
}

// Sharing ownership keeps the fragment alive after the parsed box list is gone, for media data in
// a later piece.
void FLVConverter::processMovieFragmentBox(const std::shared_ptr<const MovieFragmentBox>& moof) {
    m_lastMovieFragment = moof;
}

ByteBuffer FLVConverter::processMediaDataBox(const MediaDataBox& mdat) {
    if (!m_lastMovieFragment)
        fail(QStringLiteral("'mdat' before any 'moof'"));
    // Comes before any tag is built, so an oversized fragment costs no memory and leaves the
    // running times untouched.
    refuseOverlappingSamples(mdat);
    QList<FLVTag> tags;
    for (const auto& traf : m_lastMovieFragment->trafs())
        convertTrackFragment(*traf, mdat, tags);
    ByteBuffer output;
    FLVMuxer::writeTags(tags, output);
    return output;
}

void FLVConverter::refuseOverlappingSamples(const MediaDataBox& mdat) const {
    // The samples of a fragment lie side by side in its media data; runs that point at the same bytes
    // again and again would multiply a small piece into a huge output.
    qint64 sampleBytes = 0;
    for (const auto& traf : m_lastMovieFragment->trafs()) {
        // Counts just the tracks that convertTrackFragment will turn into tags. A missing 'tfhd'
        // is passed over here and raises the error there.
        if (!traf->tfhd() || !m_tracksById.contains(traf->tfhd()->trackId()))
            continue;
        for (const auto& trun : traf->truns())
            for (quint32 size : trun->sampleSize())
                sampleBytes += size;
    }
    // With 1000 bytes of media data, two runs of 600 bytes each add up to 1200 and are refused.
    if (sampleBytes > mdat.data().length())
        fail(QStringLiteral("the fragment's samples take %1 bytes, more than the %2 of its media data")
                 .arg(sampleBytes)
                 .arg(mdat.data().length()));
}

void FLVConverter::convertTrackFragment(const TrackFragmentBox& traf, const MediaDataBox& mdat,
                                        QList<FLVTag>& tags) {
    const TrackFragmentHeaderBox* tfhd = traf.tfhd();
    if (!tfhd)
        fail(QStringLiteral("a track fragment without 'tfhd'"));
    const std::shared_ptr<TrackInfo> track = m_tracksById.value(tfhd->trackId());
    if (!track)
        return;
    // The fragment's own default overrides the movie's; convertRun uses either only for a run that
    // lists no durations.
    const quint32 defaultDuration =
        tfhd->defaultSampleDurationPresent() ? tfhd->defaultSampleDuration() : track->defaultSampleDuration;
    // Data offsets count from the first byte of the fragment box, which the media data box follows
    // directly with an 8-byte header.
    qint64 base = -qint64(m_lastMovieFragment->size()) - 8;
    if (tfhd->baseDataOffsetPresent())
        base += qint64(tfhd->baseDataOffset());
    // With a 100-byte fragment box and no base offset, base is -108, so a run's data offset of 108
    // lands on byte 0 of the media data.
    for (const auto& trun : traf.truns())
        convertRun(*trun, *track, defaultDuration, base, mdat, tags);
}

// Turns each sample of a run into one tag, moving position by the sample sizes and runTime by the
// durations. An empty list means the run doesn't carry that value; a list that isn't empty needs
// an entry for every sample, as it is indexed along with sizes.
void FLVConverter::convertRun(const TrackFragmentRunBox& trun, TrackInfo& track, quint32 defaultDuration,
                              qint64 base, const MediaDataBox& mdat, QList<FLVTag>& tags) {
    const auto& sizes = trun.sampleSize();
    const auto& durations = trun.sampleDuration();
    const auto& offsets = trun.sampleCompositionTimeOffset();
    const auto& dependsOn = trun.sampleDependsOn();
    const auto& isDependedOn = trun.sampleIsDependedOn();
    const bool video = track.type == TrackInfo::VIDEO;
    qint64 position = base + trun.dataOffset();
    quint64 runTime = 0;
    tags.reserve(tags.size() + sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        // A sample's time includes its own duration.
        runTime += durations.isEmpty() ? defaultDuration : durations.at(i);
        // Scaling the summed ticks keeps rounding from piling up: at a scale of 90000, durations
        // of 3000 starting from 0 give 33.3, 66.7 and 100, written as 33, 66 and 100.
        const double time = track.lastTimeStamp + double(runTime) * 1000 / track.timeScale;
        const qint32 offset = offsets.isEmpty() ? 0 : offsets.at(i);
        const quint8 depends = dependsOn.isEmpty() ? 0 : dependsOn.at(i);
        const quint8 dependedOn = isDependedOn.isEmpty() ? 0 : isDependedOn.at(i);
        tags.append(
            video ? buildFlvVideoTag(time, sizes.at(i), depends, dependedOn, offset, position, mdat.data())
                  : buildFlvAudioTag(time, sizes.at(i), depends, dependedOn, offset, position, mdat.data()));
        position += sizes.at(i);
    }
    // Advances once, after the loop, because each sample's time above already adds the whole
    // runTime to the old value. The next run continues from here.
    track.lastTimeStamp += double(runTime) * 1000 / track.timeScale;
}

FLVTag FLVConverter::buildFlvVideoHeader(const SampleEntry& entry) {
    FLVTag tag;
    tag.markAsVideo();
    tag.data = *entry.data();
    tag.length = quint32(tag.data.length());
    // UNKNOWN together with setup makes FLVMuxer write packet type 0, the sequence header; a known
    // frame type would give 1 and mark the record as coded data.
    tag.frameType = FLVTag::UNKNOWN;
    tag.setup = true;
    return tag;
}

FLVTag FLVConverter::buildFlvAudioHeader(const SampleEntry& entry) {
    FLVTag tag;
    tag.markAsAudio();
    tag.data = *entry.data();
    tag.length = quint32(tag.data.length());
    tag.setup = true;
    return tag;
}

FLVTag FLVConverter::buildSampleTag(double time, quint32 sampleSize, qint64 dataOffset,
                                    const ByteBuffer& mediaData) {
    FLVTag tag;
    tag.timestamp = wholeMilliseconds(time);
    // Must equal the length of data, since FLVMuxer puts this number in the tag header but writes
    // the bytes of data.
    tag.length = sampleSize;
    tag.dataOffset = quint32(dataOffset);
    tag.data = mediaData.sliced(dataOffset, sampleSize);
    return tag;
}

// Flag pairs not listed, such as 0 and 0 when the run has no flags, fall through to the NAL units.
// That moves the position of tag.data, which doesn't affect writing, as the whole buffer is
// written.
FLVTag::FrameType FLVConverter::frameTypeOf(quint8 dependsOn, quint8 isDependedOn, FLVTag& tag) {
    // The sample flags decide first: 2 = depends on no other sample; is-depended-on 2 = none needs it.
    if (dependsOn == 2)
        return FLVTag::I_FRAME;
    if (dependsOn == 1 && isDependedOn == 1)
        return FLVTag::P_FRAME;
    if (dependsOn == 1 && isDependedOn == 2)
        return FLVTag::B_FRAME;
    return NalUnit::parse(tag.data);
}

// The sample tag comes first because frameTypeOf may read its data. The video track looked up for
// the time scale exists whenever convertRun calls this, since enterTrack puts a track in both
// tables. An offset of -3003 at a scale of 90000 gives -33.
FLVTag FLVConverter::buildFlvVideoTag(double time, quint32 sampleSize, quint8 dependsOn, quint8 isDependedOn,
                                      qint32 compositionOffset, qint64 dataOffset,
                                      const ByteBuffer& mediaData) {
    FLVTag tag = buildSampleTag(time, sampleSize, dataOffset, mediaData);
    tag.markAsVideo();
    tag.frameType = frameTypeOf(dependsOn, isDependedOn, tag);
    // Milliseconds at the time scale of the movie's video track, truncated toward zero.
    tag.compositionTimestamp =
        qint32(qint64(compositionOffset) * 1000 / trackByType(TrackInfo::VIDEO)->timeScale);
    return tag;
}

// Keeps the video builder's parameter list but ignores the flags and composition offset, which an
// audio tag has no place for.
FLVTag FLVConverter::buildFlvAudioTag(double time, quint32 sampleSize, quint8, quint8, qint32,
                                      qint64 dataOffset, const ByteBuffer& mediaData) {
    FLVTag tag = buildSampleTag(time, sampleSize, dataOffset, mediaData);
    tag.markAsAudio();
    return tag;
}
