#pragma once

#include "DemoCatalogue.h"
#include "content/ContentMedia.h"
#include "content/ContentSettings.h"
#include "content/LiveChannel.h"

#include <QHash>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>

struct DemoContext;

// The state of the content servers: the live channels of the catalogue as they run now, the
// on-demand media, which server carries what, and the run settings. Shared by the piece routes and
// the playback operations, on the server's worker threads.
class ContentService {
public:
    // The content servers; each carries some channels and media and has its own faults.
    static const QStringList& servers();

    explicit ContentService(DemoContext& context);

    DemoContext& context() const { return m_context; }
    // Base address of a content server as the service hands it out: live channels "<server>live"
    // (which an open channel's client turns into "<server>free"), on-demand media "<server>vod".
    QString serverUrl(const QString& server, const QString& variant) const;

    // A live channel of the catalogue, running (its media made or read on first use); none (with the
    // reason) when the code is not a channel or its media cannot be had.
    std::shared_ptr<const LiveChannel> channel(const QString& cd_canal, QString* error);
    std::shared_ptr<const LiveChannel> channel(qint32 cd_canal, QString* error);

    // The formats of an on-demand medium, in order, with the servers that carry it.
    struct Medium {
        const DemoCatalogue::Midia* record = nullptr;
        QList<std::shared_ptr<const OnDemandStream>> streams;
        QStringList servers;
    };
    std::optional<Medium> medium(const QString& cd_midia, QString* error);
    // The stream a file number names, when server carries it.
    std::shared_ptr<const OnDemandStream> streamOf(qint64 fileNumber, const QString& server, QString* error);
    // Whether a file number names a stream of the catalogue that server carries.
    bool carries(qint64 fileNumber, const QString& server) const;
    static qint64 fileNumberOf(const QString& cd_midia, int formato);

    ContentSettings settings() const;
    // New settings restart every channel (a new stream, new start identifiers).
    bool changeSettings(const QString& items, QString* error);

    static double nowMs();

private:
    LiveChannel::Definition definitionOf(const DemoCatalogue::Canal& record, int index) const;
    static QStringList serversAt(int index);
    // The catalogue's medium and format of a file number that server carries; none otherwise.
    std::optional<ContentMedia::OnDemandFormat> formatFor(qint64 fileNumber, const QString& server) const;
    ContentMedia::OnDemandFormat formatOf(const DemoCatalogue::Midia& record, int formato) const;

    DemoContext& m_context;
    ContentMedia m_media;
    mutable std::mutex m_mutex;
    ContentSettings m_settings;
    QHash<qint32, std::shared_ptr<const LiveChannel>> m_channels;
};
