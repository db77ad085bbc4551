/*
 * Makes the demo media when first asked for and hands out shared, read-only parsed objects.
 * liveLoop and onDemand choose a name, generator options and a parser; load then gets the bytes
 * through the store and parses them, while looped media are built from a live loop instead.
 * m_mutex guards only the lookup in the two maps, and each slot's own mutex covers the slow work,
 * so different media can be prepared at the same time. A slot keeps a failure as well as a
 * success.
 */
#include "content/ContentMedia.h"

#include "MediaGen.h"

namespace {
// Bump when the media made change, so that old caches are not taken for new ones.
const QString GENERATION = QStringLiteral("v1");

constexpr int LOOP_SOURCE_SECONDS = ContentMedia::LOOP_SEGMENTS + 2;

mediagen::Options liveOptions(bool video) {
    mediagen::Options options;
    options.seconds = LOOP_SOURCE_SECONDS;
    // One-second fragments, so that each fragment is one segment of the loop.
    options.fragmentSeconds = ContentMedia::SEGMENT_MS / 1000;
    options.video = video;
    options.sampleRate = 48000;
    return options;
}

mediagen::Options onDemandOptions(const ContentMedia::OnDemandFormat& format) {
    mediagen::Options options;
    options.seconds = format.seconds;
    options.fragmentSeconds = 2;
    options.video = format.video;
    // The second format is the light one.
    options.videoBitrateKbps = format.formato == 0 ? 800 : 400;
    // Format 0 starts at frame 0 and format 1 at 100000; at 25 fps the numbers would meet only
    // after 4000 seconds.
    options.startFrame = format.formato * 100000;
    return options;
}

std::optional<QByteArray> make(LiveLoop::Format format, const mediagen::Options& options, QString* error) {
    return format == LiveLoop::Format::Mp4 ? mediagen::makeFragmentedMp4File(options, error)
                                           : mediagen::makeFlv(options, error);
}

std::optional<LiveLoop> loopOf(LiveLoop::Format format, const QByteArray& bytes, QString* error) {
    // Segment 0 carries the encoder's start-up; the loop starts at segment 1.
    if (format == LiveLoop::Format::Mp4)
        return LiveLoop::fromMp4(bytes, 1, ContentMedia::LOOP_SEGMENTS, error);
    // Of segments 0 to 65 the loop takes 1 to 64, leaving out the last as well as the first.
    return LiveLoop::fromFlv(bytes, ContentMedia::SEGMENT_MS, 1, ContentMedia::LOOP_SEGMENTS, error);
}

std::optional<OnDemandStream> streamOf(const ContentMedia::OnDemandFormat& format, const QByteArray& bytes,
                                       QString* error) {
    if (format.model == OnDemandStream::Model::Mp4)
        return OnDemandStream::fromMp4(format.fileNumber, bytes, error);
    return OnDemandStream::fromFlv(format.fileNumber, bytes, ContentMedia::FLV_PIECE_SIZE, 2000, error);
}
} // namespace

ContentMedia::ContentMedia(QString folder) : m_store(std::move(folder)) {}

template <class T>
std::shared_ptr<ContentMedia::Slot<T>> ContentMedia::slotOf(QHash<QString, std::shared_ptr<Slot<T>>>& cache,
                                                            const QString& key) {
    // The map entry may be touched only under this lock. The returned shared pointer keeps the
    // slot itself valid after the lock is released, even if the map grows meanwhile.
    std::lock_guard lock(m_mutex);
    auto& slot = cache[key];
    if (!slot)
        slot = std::make_shared<Slot<T>>();
    return slot;
}

template <class T, class Parse>
std::shared_ptr<const T> ContentMedia::load(QHash<QString, std::shared_ptr<Slot<T>>>& cache,
                                            const QString& name, LiveLoop::Format format,
                                            const mediagen::Options& options, const Parse& parse,
                                            QString* error) {
    // The slot stays locked while the medium is made and parsed, so a second caller for the same
    // name waits and then takes the first one's result.
    const auto slot = slotOf(cache, name);
    std::lock_guard lock(slot->mutex);
    // A recorded error also skips the work: a medium that failed is not tried again by this
    // object, and later callers get the same reason.
    if (!slot->value && slot->error.isEmpty()) {
        const auto bytes = m_store.fetch(
            name, [&](QString* why) { return make(format, options, why); },
            [&](const QByteArray& b) {
                // This check only tells whether the bytes parse and drops the reason; the bytes
                // that come back are parsed again below for the value to keep.
                QString ignored;
                return parse(b, &ignored).has_value();
            },
            &slot->error);
        if (bytes) {
            if (auto value = parse(*bytes, &slot->error))
                slot->value = std::make_shared<const T>(std::move(*value));
        }
    }
    *error = slot->error;
    return slot->value;
}

std::shared_ptr<const LiveLoop> ContentMedia::liveLoop(LiveLoop::Format format, bool video, QString* error) {
    const bool mp4 = format == LiveLoop::Format::Mp4;
    // The name is both the key in memory and the name given to the store, such as
    // "live-av-v1-64.mp4". The generation and the segment count are in it so that changing either
    // gives a new name.
    const QString name =
        QStringLiteral("live-%1-%2-%3.%4")
            .arg(video ? "av" : "a", GENERATION, QString::number(LOOP_SEGMENTS), mp4 ? "mp4" : "flv");
    return load(
        m_loops, name, format, liveOptions(video),
        [format](const QByteArray& bytes, QString* why) { return loopOf(format, bytes, why); }, error);
}

std::shared_ptr<const OnDemandStream> ContentMedia::loopedOnDemand(const OnDemandFormat& format,
                                                                   QString* error) {
    const bool mp4 = format.model == OnDemandStream::Model::Mp4;
    // The loop is fetched before this stream's slot is locked; on failure liveLoop has already
    // filled in error.
    const auto loop = liveLoop(mp4 ? LiveLoop::Format::Mp4 : LiveLoop::Format::Flv, format.video, error);
    if (!loop)
        return nullptr;
    // This key stays in memory and never reaches the store. Its prefix keeps it apart from the
    // "vod-" names in the same map.
    const QString key = QStringLiteral("looped-%1-%2").arg(format.fileNumber).arg(format.seconds);
    const auto slot = slotOf(m_streams, key);
    std::lock_guard lock(slot->mutex);
    if (!slot->value && slot->error.isEmpty()) {
        // Whole segments of about a second: as many as the medium's seconds.
        if (auto stream = OnDemandStream::fromLoop(format.fileNumber, format.model, loop, format.seconds,
                                                   FLV_PIECE_SIZE, &slot->error))
            slot->value = std::make_shared<const OnDemandStream>(std::move(*stream));
    }
    *error = slot->error;
    return slot->value;
}

std::shared_ptr<const OnDemandStream> ContentMedia::onDemand(const OnDemandFormat& format, QString* error) {
    if (format.looped)
        return loopedOnDemand(format, error);
    const bool mp4 = format.model == OnDemandStream::Model::Mp4;
    // Each part that changes the bytes of a medium belongs in the name: medium 12 in format 1 at
    // 30 seconds as MP4 is "vod-12-1-v1-30s.mp4".
    const QString name = QStringLiteral("vod-%1-%2-%3-%4s.%5")
                             .arg(format.cd_midia, QString::number(format.formato), GENERATION,
                                  QString::number(format.seconds), mp4 ? "mp4" : "flv");
    return load(
        m_streams, name, mp4 ? LiveLoop::Format::Mp4 : LiveLoop::Format::Flv, onDemandOptions(format),
        [&format](const QByteArray& bytes, QString* why) { return streamOf(format, bytes, why); }, error);
}
