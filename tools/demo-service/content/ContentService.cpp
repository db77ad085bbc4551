/*
 * Turns catalogue records into running live channels and on-demand streams, and decides which
 * servers carry them. A record's position in its catalogue list picks its servers, so the lookups
 * work on indexes. Live channels are built on first use and kept in m_channels until the settings
 * change; on-demand streams are asked of m_media each time from a format derived from the record.
 * m_mutex guards the settings and the channel table, and is not held while media is made.
 */
#include "content/ContentService.h"

#include "DemoContext.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <limits>

namespace {
int defaultPieceSeconds(LivePieceName::Kind kind) {
    switch (kind) {
    case LivePieceName::Kind::Mp4:
        return 5;
    case LivePieceName::Kind::OpenChannel:
        return 10;
    case LivePieceName::Kind::ClosedChannel:
        break;
    }
    return 3;
}

// MP4 wins over the channel type, so an open channel with MP4 pieces has kind Mp4 while
// definitionOf still marks it open. Kind decides the format, open decides the route.
LivePieceName::Kind kindOf(const DemoCatalogue::Canal& record) {
    if (record.pieces == DemoCatalogue::PieceKind::Mp4)
        return LivePieceName::Kind::Mp4;
    return record.id_tipo_canal == QLatin1String("A") ? LivePieceName::Kind::OpenChannel
                                                      : LivePieceName::Kind::ClosedChannel;
}

template <class T> int indexOf(const QList<T>& list, QString T::*code, const QString& value) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].*code == value)
            return int(i);
    return -1;
}
} // namespace

const QStringList& ContentService::servers() {
    static const QStringList list{QStringLiteral("srv1"), QStringLiteral("srv2"), QStringLiteral("srv3")};
    return list;
}

QStringList ContentService::serversAt(int index) {
    // Two servers each, in turn, so that every server carries some of everything.
    const QStringList& all = servers();
    // Wraps round the three servers: index 2 gives srv3 and srv1, index 4 gives srv2 and srv3.
    // Reordering the catalogue therefore moves content between servers.
    return {all[index % all.size()], all[(index + 1) % all.size()]};
}

ContentService::ContentService(DemoContext& context)
    : m_context(context), m_media(context.dataDir + QStringLiteral("/content")) {}

// Milliseconds since the epoch. A double holds present-day values exactly, as they lie far below
// 2^53.
double ContentService::nowMs() {
    return double(QDateTime::currentMSecsSinceEpoch());
}

QString ContentService::serverUrl(const QString& server, const QString& variant) const {
    return m_context.placement.urlOf(server, m_context.baseUrl) + QLatin1Char('/') + server + variant;
}

ContentSettings ContentService::settings() const {
    std::lock_guard lock(m_mutex);
    return m_settings;
}

bool ContentService::changeSettings(const QString& items, QString* error) {
    std::lock_guard lock(m_mutex);
    if (!m_settings.merge(items, error))
        return false;
    // Requests that already hold a channel keep it alive through their shared pointer; the next
    // lookup builds a new one from the merged settings.
    m_channels.clear();
    return true;
}

// Reads m_settings without locking, so the caller must hold m_mutex. Calling settings() in here
// would lock the same non-recursive mutex twice.
LiveChannel::Definition ContentService::definitionOf(const DemoCatalogue::Canal& record, int index) const {
    LiveChannel::Definition definition;
    definition.code = record.cd_canal.toInt();
    definition.kind = kindOf(record);
    definition.open = record.id_tipo_canal == QLatin1String("A");
    definition.servers = serversAt(index);
    definition.pieceSeconds =
        m_settings.pieceSeconds > 0 ? m_settings.pieceSeconds : defaultPieceSeconds(definition.kind);
    definition.programmeSeconds = m_settings.programmeSeconds;
    definition.keepSeconds = m_settings.keepSeconds;
    // A positive placement.startId fixes the identifier for every run. Otherwise it is random from
    // 1 up to, but not including, the largest qint32, so that it is never 0.
    definition.randomStartId =
        m_context.placement.startId > 0
            ? m_context.placement.startId
            : qint32(QRandomGenerator::global()->bounded(1, std::numeric_limits<qint32>::max()));
    return definition;
}

std::shared_ptr<const LiveChannel> ContentService::channel(qint32 cd_canal, QString* error) {
    return channel(QString::number(cd_canal), error);
}

std::shared_ptr<const LiveChannel> ContentService::channel(const QString& cd_canal, QString* error) {
    const int index = indexOf(DemoCatalogue::canais(), &DemoCatalogue::Canal::cd_canal, cd_canal);
    if (index < 0) {
        *error = QStringLiteral("no channel %1").arg(cd_canal);
        return nullptr;
    }
    const DemoCatalogue::Canal& record = DemoCatalogue::canais().at(index);
    const qint32 code = record.cd_canal.toInt();
    {
        std::lock_guard lock(m_mutex);
        if (const auto running = m_channels.value(code))
            return running;
    }
    // The media may take seconds to make the first time: not under the lock.
    const auto format =
        kindOf(record) == LivePieceName::Kind::Mp4 ? LiveLoop::Format::Mp4 : LiveLoop::Format::Flv;
    const auto loop = m_media.liveLoop(format, record.id_tipo_midia != QLatin1String("A"), error);
    if (!loop)
        return nullptr;
    std::lock_guard lock(m_mutex);
    auto& running = m_channels[code];
    // Another thread may have added the channel while this one was waiting for the media. Keeping
    // the first one gives all requests the same randomStartId; a second would make addresses
    // already handed out fail.
    if (!running)
        running = std::make_shared<const LiveChannel>(definitionOf(record, index), loop);
    return running;
}

// The last decimal digit is the format: medium 12 in format 3 is file 123, which formatFor splits
// again with / 10 and % 10. A format above 9 would run into the medium's digits.
qint64 ContentService::fileNumberOf(const QString& cd_midia, int formato) {
    return cd_midia.toLongLong() * 10 + formato;
}

ContentMedia::OnDemandFormat ContentService::formatOf(const DemoCatalogue::Midia& record, int formato) const {
    ContentMedia::OnDemandFormat format;
    format.cd_midia = record.cd_midia;
    format.formato = formato;
    format.model = record.model == DemoCatalogue::PieceKind::Mp4 ? OnDemandStream::Model::Mp4
                                                                 : OnDemandStream::Model::Flv;
    format.video = !record.audioOnly;
    format.looped = record.looped;
    // At least one second, and at most ten minutes unless looped: 900 seconds becomes 600, but
    // stays 900 for a looped medium, whose limit is a day.
    format.seconds = qBound(1, record.seconds, record.looped ? 24 * 3600 : 600);
    format.fileNumber = fileNumberOf(record.cd_midia, formato);
    return format;
}

std::optional<ContentService::Medium> ContentService::medium(const QString& cd_midia, QString* error) {
    const int index = indexOf(DemoCatalogue::midias(), &DemoCatalogue::Midia::cd_midia, cd_midia);
    if (index < 0) {
        *error = QStringLiteral("no medium %1").arg(cd_midia);
        return std::nullopt;
    }
    Medium found;
    found.record = &DemoCatalogue::midias().at(index);
    found.servers = serversAt(index);
    for (int formato = 0; formato < qBound(1, found.record->formatos, 9); ++formato) {
        const auto stream = m_media.onDemand(formatOf(*found.record, formato), error);
        // One failed format gives up the whole medium, so a position in streams is always the
        // format number.
        if (!stream)
            return std::nullopt;
        found.streams.append(stream);
    }
    return found;
}

std::optional<ContentMedia::OnDemandFormat> ContentService::formatFor(qint64 fileNumber,
                                                                      const QString& server) const {
    const int index =
        indexOf(DemoCatalogue::midias(), &DemoCatalogue::Midia::cd_midia, QString::number(fileNumber / 10));
    const int formato = int(fileNumber % 10);
    if (index < 0 || formato >= DemoCatalogue::midias().at(index).formatos ||
        !serversAt(index).contains(server))
        return std::nullopt;
    return formatOf(DemoCatalogue::midias().at(index), formato);
}

bool ContentService::carries(qint64 fileNumber, const QString& server) const {
    return formatFor(fileNumber, server).has_value();
}

std::shared_ptr<const OnDemandStream> ContentService::streamOf(qint64 fileNumber, const QString& server,
                                                               QString* error) {
    const auto format = formatFor(fileNumber, server);
    // An empty error tells the caller that the server does not carry this file, as opposed to
    // media that could not be made, for which onDemandRequest reports a failure.
    if (!format) {
        *error = QString();
        return nullptr;
    }
    return m_media.onDemand(*format, error);
}
