/*
 * Plays the live service for a test. The constructor builds the channels from looped generated
 * media, and from then on two paths read them: backend requests pass through answer(), which tries
 * the queued replacements before building the operation's own compressed XML reply, while get()
 * resolves piece addresses directly, untouched by those replacements. Both take the present from
 * nowMs(), so drop points and available pieces agree as the test's clock moves. A media failure
 * leaves its channel out and is reported through the stored error, so isReady() needs checking
 * first.
 */
#include "LiveService.h"

#include "BackendRoute.h"
#include "CatalogueOperations.h"
#include "DemoCatalogue.h"
#include "MediaGen.h"
#include "communication/BackendForm.h"
#include "communication/Zlib.h"
#include "content/PlaybackOperations.h"
#include "framework/util/DataUtil.h"
#include "platform/time/TimeSource.h"

#include <QDateTime>
#include <QDomDocument>

namespace {
// 2026-03-02 10:02:00 UTC: two minutes into an hour-long programme (they start on the hour), so that
// no test meets a new one unless it makes one.
constexpr qint64 START_MS = 1772445720000;
constexpr int PROGRAMME_SECONDS = 3600;
constexpr int KEEP_SECONDS = 7200;
// Eight one-second segments: with 48 kHz sound they hold a whole number of sound frames, so the loop
// joins without a gap, as the service's own 64 do.
constexpr int LOOP_SEGMENTS = 8;
constexpr double SEGMENT_MS = 1000;

// Ten seconds are made for a loop of eight: segments 1 to 8 are looped, 0 and 9 are only margin.
mediagen::Options loopOptions() {
    mediagen::Options options;
    // Segment 0 carries the encoder's start-up and the FLV cut needs the segment after the last.
    options.seconds = LOOP_SEGMENTS + 2;
    options.width = 320;
    options.height = 180;
    options.fragmentSeconds = SEGMENT_MS / 1000;
    options.sampleRate = 48000;
    return options;
}

// Made once per process.
std::shared_ptr<const LiveLoop> loopOf(LiveLoop::Format format, QString* error) {
    // Shared by every LiveService in the process, one loop per format. A failure is not stored, so
    // the next call tries again and reports its error anew.
    static QHash<int, std::shared_ptr<const LiveLoop>> made;
    if (const auto loop = made.value(int(format)))
        return loop;
    std::optional<LiveLoop> loop;
    if (format == LiveLoop::Format::Mp4) {
        if (const auto file = mediagen::makeFragmentedMp4File(loopOptions(), error))
            loop = LiveLoop::fromMp4(*file, 1, LOOP_SEGMENTS, error);
    } else if (const auto file = mediagen::makeFlv(loopOptions(), error)) {
        loop = LiveLoop::fromFlv(*file, SEGMENT_MS, 1, LOOP_SEGMENTS, error);
    }
    if (!loop)
        return nullptr;
    auto shared = std::make_shared<const LiveLoop>(std::move(*loop));
    made.insert(int(format), shared);
    return shared;
}

// Requests and replies are both zlib-compressed, so each reply, error replies included, has to
// pass through Zlib::compress.
QByteArray compressed(const QDomDocument& document) {
    return Zlib::compress(BackendForm::compactXml(document.documentElement()).toUtf8());
}

// An answer of the backend: <r><body .../></r>, body filled by fill.
QByteArray bodyReply(const std::function<void(QDomElement& body)>& fill) {
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("r"));
    QDomElement body = document.createElement(QStringLiteral("body"));
    fill(body);
    root.appendChild(body);
    document.appendChild(root);
    return compressed(document);
}

// The first field of that name wins; a missing one gives a null string, which then matches no
// channel.
QString field(const BackendForm::Fields& fields, const QString& name) {
    for (const auto& [key, value] : fields)
        if (key == name)
            return value;
    return QString();
}

const QStringList SERVERS{QStringLiteral("srv1"), QStringLiteral("srv2"), QStringLiteral("srv3")};

// The name becomes one path segment, srv1 giving srv1live; get() undoes this by requiring the
// suffix and cutting its four characters, so the two must change together.
QString serverUrl(const QString& server) {
    return QStringLiteral("http://content.test/") + server + QStringLiteral("live");
}
} // namespace

LiveService::LiveService() {
    m_backend.setResponder([this](const CaptureServer::Request& request) { return answer(request); });
    // Each with two of the three servers, in turn by its place in the catalogue, as the service does.
    addChannel(QStringLiteral("101"), LivePieceName::Kind::Mp4, 0, &m_error);
    addChannel(QStringLiteral("103"), LivePieceName::Kind::ClosedChannel, 2, &m_error);
    addChannel(QStringLiteral("105"), LivePieceName::Kind::Mp4, 4, &m_error);
}

// Index picks the servers and the start id: 4 gives 4 % 3 = 1 and 5 % 3 = 2, so srv2 and srv3,
// with id 7005. Without a loop the channel is not added, and its code is then answered as unknown.
void LiveService::addChannel(const QString& code, LivePieceName::Kind kind, int index, QString* error) {
    const auto loop =
        loopOf(kind == LivePieceName::Kind::Mp4 ? LiveLoop::Format::Mp4 : LiveLoop::Format::Flv, error);
    if (!loop)
        return;
    LiveChannel::Definition definition;
    definition.code = code.toInt();
    definition.kind = kind;
    definition.servers = {SERVERS[index % SERVERS.size()], SERVERS[(index + 1) % SERVERS.size()]};
    // Piece length follows the kind, so the same moment falls in different piece numbers on an MP4
    // and a closed channel.
    definition.pieceSeconds = kind == LivePieceName::Kind::Mp4 ? 5 : 3;
    definition.programmeSeconds = PROGRAMME_SECONDS;
    definition.keepSeconds = KEEP_SECONDS;
    definition.randomStartId = 7001 + index;
    m_channels.insert(code, std::make_shared<const LiveChannel>(definition, loop));
}

double LiveService::nowMs() const {
    return double(START_MS + TimeSource::instance().elapsedMs());
}

// Replacements queue up: for one action the oldest is used first, so a later one takes effect only
// when those before it have run out, and never behind one that lasts until cleared.
void LiveService::replaceReply(const QString& action, const QByteArray& reply, int times) {
    m_overrides.append({action, reply, times});
}

void LiveService::failAction(const QString& action, int code, const QString& message) {
    replaceReply(action, errorReply(code, message));
}

// The reply is built here, once, and then given to every selectCanal whatever code it asks for.
// For an unknown code it is the error reply, and edit is not called.
void LiveService::editChannelRecord(const QString& code, const ConfigEdit& edit) {
    replaceReply(QStringLiteral("selectCanal"), selectCanal(code, edit));
}

void LiveService::clearFaults() {
    m_overrides.clear();
}

QByteArray LiveService::errorReply(int code, const QString& message) {
    return Zlib::compress(BackendRoute::errorReply(code, message).toUtf8());
}

std::optional<QByteArray> LiveService::takeOverride(const QString& action) {
    for (qsizetype i = 0; i < m_overrides.size(); ++i) {
        Override& override = m_overrides[i];
        if (override.action != action)
            continue;
        // Copied before the removal below, which would leave the reference into the list dangling.
        const QByteArray reply = override.reply;
        // A count of 2 goes to 1, then to 0 and is removed on the second use. The test for above
        // zero keeps -1 from being counted down, so it stays until cleared.
        if (override.times > 0 && --override.times == 0)
            m_overrides.removeAt(i);
        return reply;
    }
    return std::nullopt;
}

std::optional<QByteArray> LiveService::answer(const CaptureServer::Request& request) {
    // The operation is named by a header, so a replacement applies without the body being read.
    const QString action = QString::fromUtf8(request.header("Backend-Action"));
    if (const auto replaced = takeOverride(action))
        return replaced;
    // A body that does not decompress counts as empty, leaving no channel code, so the channel
    // operations answer with an error.
    const BackendForm::Fields fields =
        BackendForm::decode(Zlib::decompress(request.body).value_or(QByteArray()));
    const QString code = field(fields, QStringLiteral("cd_canal"));
    if (action == QLatin1String("selectCanal"))
        return selectCanal(code);
    if (action == QLatin1String("selectCanalDropPoint"))
        return dropPoint(code);
    if (action == QLatin1String("keepAlive"))
        return keepAlive(code);
    return errorReply(-1, QStringLiteral("Ação desconhecida: %1.").arg(action));
}

QByteArray LiveService::selectCanal(const QString& code, const ConfigEdit& edit) const {
    const DemoCatalogue::Canal* record = DemoCatalogue::canal(code);
    const auto channel = m_channels.value(code);
    // Both are needed: the record supplies the catalogue data, the channel the servers and
    // timings.
    if (!record || !channel)
        return errorReply(1, QStringLiteral("Canal não encontrado."));
    const LiveChannel::Definition& definition = channel->definition();
    return bodyReply([&](QDomElement& body) {
        // The service's own record and buffer times for the channel.
        QDomElement canal = PlaybackOperations::appendCanal(body, *record);
        QDomElement config = PlaybackOperations::appendLiveConfig(canal, definition);
        for (const QString& server : definition.servers)
            CatalogueOperations::appendElement(config, QStringLiteral("servidor"),
                                               {{"url", serverUrl(server)}});
        // Runs last so that the edit sees the complete config and can change or remove the servers
        // too.
        if (edit)
            edit(config);
    });
}

QByteArray LiveService::dropPoint(const QString& code) const {
    const auto channel = m_channels.value(code);
    if (!channel)
        return errorReply(1, QStringLiteral("Canal não encontrado."));
    const LiveChannel::Definition& definition = channel->definition();
    const LiveChannel::DropPoint point = channel->dropPoint(nowMs());
    return bodyReply([&](QDomElement& body) {
        // Attribute names are case-sensitive: timeStamp is the service's present, while timestamp
        // below, sent for closed channels only, is the start time of the drop point.
        body.setAttribute("timeStamp", DataUtil::formatDate(QDateTime::fromMSecsSinceEpoch(qint64(nowMs()))));
        body.setAttribute("headPiece", QString::number(point.headPiece));
        body.setAttribute("pieceNumber", QString::number(point.startPiece));
        if (definition.kind == LivePieceName::Kind::ClosedChannel) {
            body.setAttribute("timestamp",
                              DataUtil::formatDate(QDateTime::fromMSecsSinceEpoch(qint64(point.startMs))));
            body.setAttribute("pointPosition", QString::number(point.position));
            // The same start id goes out under a different name for each kind.
            body.setAttribute("sessionId", QString::number(definition.randomStartId));
        } else {
            body.setAttribute("randomStartId", QString::number(definition.randomStartId));
        }
    });
}

// Only the catalogue record is needed here, not a channel. A record whose limit is reached gets a
// normal reply with active set to false, not an error.
QByteArray LiveService::keepAlive(const QString& code) const {
    const DemoCatalogue::Canal* record = DemoCatalogue::canal(code);
    if (!record)
        return errorReply(1, QStringLiteral("Canal não encontrado."));
    return bodyReply([&](QDomElement& body) {
        body.setAttribute("active", record->limiteAtingido ? "false" : "true");
        body.setAttribute("timeStamp", DataUtil::formatDate(QDateTime::fromMSecsSinceEpoch(qint64(nowMs()))));
    });
}

LiveService::Fetch LiveService::get(const QUrl& url) const {
    const QString path = url.path();
    // The leading slash makes section 0 empty, so the server is section 1; the piece name is
    // whatever follows the last slash.
    const QString server = path.section(QLatin1Char('/'), 1, 1);
    QString name = path.section(QLatin1Char('/'), -1);
    if (!server.endsWith(QLatin1String("live")) || !name.endsWith(QLatin1String(".swf")))
        return {};
    // Drops the .swf checked above, since the reader takes the bare name.
    name.chop(4);
    const auto address = LivePieceNameReader::read(name);
    const auto channel = address ? m_channels.value(QString::number(address->canal)) : nullptr;
    // A channel's piece is served only under its own two servers; the third answers 404.
    if (!channel || !channel->isCarriedBy(server.chopped(4)))
        return {};
    LiveChannel::Piece piece = channel->piece(*address, nowMs());
    switch (piece.status) {
    case LiveChannel::Status::Served:
        return {200, std::move(piece.body)};
    case LiveChannel::Status::NotYet:
        return {503, {}};
    case LiveChannel::Status::Unknown:
        break;
    }
    // A default Fetch carries status 404, as do the early returns above.
    return {};
}
