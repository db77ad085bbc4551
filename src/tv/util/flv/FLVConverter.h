#pragma once

#include "tv/util/ByteBuffer.h"
#include "tv/util/flv/FLVTag.h"
#include "tv/util/flv/TrackInfo.h"

#include <QHash>
#include <QList>
#include <memory>

class MovieBox;
class MovieFragmentBox;
class MediaDataBox;
class SampleEntry;
class TrackBox;
class TrackFragmentBox;
class TrackFragmentRunBox;

// Turns fragmented MP4, one piece at a time, into FLV bytes: a movie box gives the FLV header and one
// configuration tag per track; each media data box gives one tag per sample of the last movie
// fragment seen. Each track's running time carries over from piece to piece; a movie box restarts it.
// Failures raise MediaError and hand back no bytes.
class FLVConverter {
public:
    FLVConverter() = default;
    virtual ~FLVConverter() = default;
    FLVConverter(const FLVConverter&) = delete;
    FLVConverter& operator=(const FLVConverter&) = delete;

    // The FLV bytes of the boxes from the buffer's position on; an incomplete last box is ignored.
    ByteBuffer convert(ByteBuffer& input);

    // The track of the current movie with that handler type ("vide", "soun") or ID, or null.
    const TrackInfo* trackByType(const QByteArray& type) const;
    const TrackInfo* trackById(quint32 trackId) const;

protected:
    virtual ByteBuffer processMovieBox(const MovieBox& moov);
    virtual void processMovieFragmentBox(const std::shared_ptr<const MovieFragmentBox>& moof);
    virtual ByteBuffer processMediaDataBox(const MediaDataBox& mdat);
    virtual FLVTag buildFlvVideoHeader(const SampleEntry& entry);
    virtual FLVTag buildFlvAudioHeader(const SampleEntry& entry);
    virtual FLVTag buildFlvVideoTag(double time, quint32 sampleSize, quint8 dependsOn, quint8 isDependedOn,
                                    qint32 compositionOffset, qint64 dataOffset, const ByteBuffer& mediaData);
    virtual FLVTag buildFlvAudioTag(double time, quint32 sampleSize, quint8 dependsOn, quint8 isDependedOn,
                                    qint32 compositionOffset, qint64 dataOffset, const ByteBuffer& mediaData);

private:
    void enterTrack(const TrackBox& trak, const MovieBox& moov, ByteBuffer& output);
    void refuseOverlappingSamples(const MediaDataBox& mdat) const;
    void convertTrackFragment(const TrackFragmentBox& traf, const MediaDataBox& mdat, QList<FLVTag>& tags);
    void convertRun(const TrackFragmentRunBox& trun, TrackInfo& track, quint32 defaultDuration, qint64 base,
                    const MediaDataBox& mdat, QList<FLVTag>& tags);
    static FLVTag buildSampleTag(double time, quint32 sampleSize, qint64 dataOffset,
                                 const ByteBuffer& mediaData);
    static FLVTag::FrameType frameTypeOf(quint8 dependsOn, quint8 isDependedOn, FLVTag& tag);

    QHash<QByteArray, std::shared_ptr<TrackInfo>> m_tracksByType;
    QHash<quint32, std::shared_ptr<TrackInfo>> m_tracksById;
    std::shared_ptr<const MovieFragmentBox> m_lastMovieFragment;
};
