#pragma once

#include "content/LiveLoop.h"
#include "content/MediaStore.h"
#include "content/OnDemandStream.h"

#include "MediaGen.h"

#include <QHash>
#include <QString>
#include <memory>
#include <mutex>

// The media of the content servers, made with the media generator the first time each is wanted
// (640×360, 25 fps, H.264 and an AAC tone, a moving frame counter) and cached under the data folder.
// Live loops: 64 one-second segments cut from 66 seconds of media (the first and last seconds left
// out), with 48 kHz sound so that 64 seconds hold a whole number of sound frames and the loop joins
// without a gap. Thread-safe; each medium is made or read once per process.
class ContentMedia {
public:
    static constexpr int LOOP_SEGMENTS = 64;
    static constexpr double SEGMENT_MS = 1000;

    explicit ContentMedia(QString folder);

    std::shared_ptr<const LiveLoop> liveLoop(LiveLoop::Format format, bool video, QString* error);
    // Format (0, 1, ...) of an on-demand medium of the given model and length.
    struct OnDemandFormat {
        QString cd_midia;
        int formato = 0;
        OnDemandStream::Model model = OnDemandStream::Model::Mp4;
        bool video = true;
        int seconds = 30;
        qint64 fileNumber = 0;
        // Made of the live loop played again and again (long media): nothing stored but the loop.
        bool looped = false;
    };
    std::shared_ptr<const OnDemandStream> onDemand(const OnDemandFormat& format, QString* error);

    static constexpr qint64 FLV_PIECE_SIZE = 65000;

private:
    template <class T> struct Slot {
        std::mutex mutex;
        std::shared_ptr<const T> value;
        QString error;
    };
    template <class T>
    std::shared_ptr<Slot<T>> slotOf(QHash<QString, std::shared_ptr<Slot<T>>>& cache, const QString& key);
    // The medium `name`, parsed; made by the generator with options when not cached.
    template <class T, class Parse>
    std::shared_ptr<const T> load(QHash<QString, std::shared_ptr<Slot<T>>>& cache, const QString& name,
                                  LiveLoop::Format format, const mediagen::Options& options,
                                  const Parse& parse, QString* error);

    std::shared_ptr<const OnDemandStream> loopedOnDemand(const OnDemandFormat& format, QString* error);

    MediaStore m_store;
    std::mutex m_mutex;
    QHash<QString, std::shared_ptr<Slot<LiveLoop>>> m_loops;
    QHash<QString, std::shared_ptr<Slot<OnDemandStream>>> m_streams;
};
