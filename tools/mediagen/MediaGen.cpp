/*
 * Encodes the test picture and tone into an MP4 or FLV file held in memory, and cuts a fragmented
 * MP4 into its initial part and its fragments. The public makers clear the error text, check the
 * options and run encodeMedia(), which feeds the tracks into one muxer in time order.
 * makeFragmentedMp4() then passes the finished file to splitAtMoof(), which relies on the box
 * layout that muxerOptions() asks for. Callers may pass a null error.
 */
#include "MediaGen.h"

#include "MemoryMuxer.h"
#include "StreamEncoder.h"

#include <QtEndian>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/dict.h>
}

namespace mediagen {

namespace {

// Reports the first rule broken. The result is read from the text itself, so error must come in
// empty. The size must be even because the picture is encoded from yuv420p, whose colour planes
// have half the width and height.
bool validOptions(const Options& options, QString* error) {
    if (!options.video && !options.audio)
        *error = QStringLiteral("neither video nor audio asked for");
    else if (options.seconds <= 0 || options.fps <= 0 || options.fragmentSeconds <= 0)
        *error = QStringLiteral("duration, frame rate and fragment length must be positive");
    else if (options.width <= 0 || options.height <= 0 || options.width % 2 || options.height % 2)
        *error = QStringLiteral("width and height must be positive and even");
    else if (options.sampleRate <= 0 || options.channels < 1 || options.channels > 8)
        *error = QStringLiteral("bad sample rate or channel count");
    return error->isEmpty();
}

// The caller frees the dictionary returned.
AVDictionary* muxerOptions(const char* formatName, const Options& options) {
    AVDictionary* dict = nullptr;
    if (QByteArray(formatName) == "flv") {
        // The output cannot seek back to fill in the duration and size.
        av_dict_set(&dict, "flvflags", "no_duration_filesize", 0);
        return dict;
    }
    // Video: a fragment per key frame (one key frame per fragment length). Audio alone has a key
    // frame per packet, so its fragments are cut by duration instead.
    if (options.video) {
        // empty_moov puts a moov without samples at the front, so the media data goes into the
        // fragments. default_base_moof counts data offsets from each moof, so that a fragment can
        // be cut out of the file and still be read.
        av_dict_set(&dict, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    } else {
        av_dict_set(&dict, "movflags", "empty_moov+default_base_moof", 0);
        // In microseconds: 2.5 seconds become 2500000.
        av_dict_set_int(&dict, "frag_duration", static_cast<int64_t>(options.fragmentSeconds * 1e6), 0);
    }
    return dict;
}

// The order is fixed: the muxer is opened first, each track adds itself to it, then come the
// header, the packets and finish(), and only then is the output whole.
std::optional<QByteArray> encodeMedia(const char* formatName, const Options& options, QString* error) {
    MemoryMuxer muxer;
    std::vector<std::unique_ptr<StreamEncoder>> tracks;
    if (!muxer.open(formatName, error))
        return std::nullopt;
    const auto addTrack = [&](StreamEncoder::Kind kind) {
        tracks.push_back(std::make_unique<StreamEncoder>());
        return tracks.back()->open(kind, options, muxer, error);
    };
    if (options.video && !addTrack(StreamEncoder::Kind::Video))
        return std::nullopt;
    if (options.audio && !addTrack(StreamEncoder::Kind::Audio))
        return std::nullopt;
    AVDictionary* dict = muxerOptions(formatName, options);
    const bool headerWritten = muxer.writeHeader(&dict, error);
    // Freed before the result is looked at, so that neither way out leaks it.
    av_dict_free(&dict);
    if (!headerWritten)
        return std::nullopt;
    // Steps the unfinished track with the smallest nextTime(), which keeps the tracks interleaved:
    // with video at 0.08 and audio at 0.064, audio goes next. On a tie the comparison keeps the
    // earlier track, which is video.
    for (;;) {
        StreamEncoder* next = nullptr;
        for (const auto& track : tracks)
            if (!track->done() && (!next || track->nextTime() < next->nextTime()))
                next = track.get();
        if (!next)
            break;
        if (!next->step(muxer, error))
            return std::nullopt;
    }
    if (!muxer.finish(error))
        return std::nullopt;
    return muxer.output();
}

// Byte offset and length within the file, the length including the box's own header.
struct TopBox {
    qsizetype start = 0;
    qsizetype size = 0;
    QByteArray type;
};

// The top-level boxes of a file, or nothing when one is cut short or malformed.
std::optional<std::vector<TopBox>> topLevelBoxes(const QByteArray& file) {
    std::vector<TopBox> boxes;
    const auto* bytes = reinterpret_cast<const uchar*>(file.constData());
    qsizetype pos = 0;
    while (pos < file.size()) {
        if (file.size() - pos < 8)
            return std::nullopt;
        quint64 size = qFromBigEndian<quint32>(bytes + pos);
        qsizetype header = 8;
        // A size of 1 means that the real one follows the type as 64 bits, making the header 16
        // bytes; a size of 0 means that the box runs to the end of the file.
        if (size == 1) {
            if (file.size() - pos < 16)
                return std::nullopt;
            size = qFromBigEndian<quint64>(bytes + pos + 8);
            header = 16;
        } else if (size == 0) {
            size = quint64(file.size() - pos);
        }
        // A size below its own header, such as 4, would put the next read inside this header. The
        // upper check runs on unsigned values, before the cast to qsizetype, so a huge 64-bit size
        // cannot turn negative.
        if (size < quint64(header) || size > quint64(file.size() - pos))
            return std::nullopt;
        boxes.push_back(TopBox{pos, qsizetype(size), file.mid(pos + 4, 4)});
        pos += qsizetype(size);
    }
    return boxes;
}

} // namespace

// With moof boxes at 800 and 5000 and an mfra at 9000, init is bytes 0 to 800 and the fragments
// are 800 to 5000 and 5000 to 9000; the mfra, an index of the whole file, is dropped.
std::optional<FragmentedMp4> splitAtMoof(const QByteArray& file, QString* error) {
    QString ignored;
    QString& message = error ? *error : ignored;
    const auto boxes = topLevelBoxes(file);
    if (!boxes) {
        message = QStringLiteral("malformed or truncated top-level box");
        return std::nullopt;
    }
    FragmentedMp4 result;
    qsizetype fragmentStart = -1;
    qsizetype end = 0;
    for (const TopBox& box : *boxes) {
        if (box.type == "moof" || box.type == "mfra") {
            // No fragment is open at the first moof, so what lies before it is the initial part.
            // Later ones close the fragment before them.
            if (fragmentStart < 0)
                result.init = file.left(box.start);
            else
                result.fragments.append(file.mid(fragmentStart, box.start - fragmentStart));
            fragmentStart = box.type == "moof" ? box.start : -1;
            if (box.type == "mfra")
                break;
        }
        end = box.start + box.size;
    }
    // Without an mfra the last fragment is still open here and runs to the end of the last box.
    if (fragmentStart >= 0)
        result.fragments.append(file.mid(fragmentStart, end - fragmentStart));
    if (result.fragments.isEmpty()) {
        message = QStringLiteral("no moof box");
        return std::nullopt;
    }
    return result;
}

std::optional<QByteArray> makeFragmentedMp4File(const Options& options, QString* error) {
    QString ignored;
    QString& message = error ? *error : ignored;
    // Cleared because validOptions() takes any text left in it for a failure.
    message.clear();
    if (!validOptions(options, &message))
        return std::nullopt;
    return encodeMedia("mp4", options, &message);
}

std::optional<FragmentedMp4> makeFragmentedMp4(const Options& options, QString* error) {
    const auto file = makeFragmentedMp4File(options, error);
    if (!file)
        return std::nullopt;
    // error goes on as it is, null included, since both steps replace a null with a string of
    // their own.
    return splitAtMoof(*file, error);
}

std::optional<QByteArray> makeFlv(const Options& options, QString* error) {
    QString ignored;
    QString& message = error ? *error : ignored;
    message.clear();
    if (!validOptions(options, &message))
        return std::nullopt;
    return encodeMedia("flv", options, &message);
}

} // namespace mediagen
