/*
 * Answers the back-end operations a player needs: where a live channel is served, at which piece
 * to join it, how an on-demand medium is cut, and the reports that a player is still there.
 * install() registers the handlers; they check the request, look the code up in the catalogue, ask
 * the content service for the channel or medium and fill the body element. Refusals carry a code:
 * 0 for an absent or invalid parameter, 1 for an unknown channel or medium, 2 for the wrong entry
 * point and -1 for content that cannot be had now.
 */
#include "content/PlaybackOperations.h"

#include "BackendOperations.h"
#include "CatalogueOperations.h"
#include "DemoCatalogue.h"
#include "DemoContext.h"
#include "content/ContentService.h"
#include "framework/util/DataUtil.h"

#include <QDateTime>
#include <arpa/inet.h>
#include <cmath>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Rounds to a whole number, halves away from zero, so that the attribute holds neither a fraction
// nor an exponent: 2.5 becomes 3.
QString number(double value) {
    return QString::number(qint64(std::llround(value)));
}

OperationOutcome missing(const QString& field) {
    return OperationOutcome::failure(0, QStringLiteral("Parâmetro obrigatório ausente: %1.").arg(field));
}

OperationOutcome unavailable(const QString& why) {
    return OperationOutcome::failure(-1, QStringLiteral("Conteúdo indisponível no momento: %1").arg(why));
}

// A loopback port nothing listens on: taken free from the system once and closed again.
int refusingPort() {
    // A static local is set up once, even with several threads arriving together, so all answers
    // name the same port.
    static const int port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The braces leave sin_port at 0, which asks the system to pick a free port; getsockname()
        // then tells which one it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Used when the socket cannot be made, bound or asked for its port.
        int found = 1;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            found = ntohs(address.sin_port);
        // The socket was bound but never set to listen, and closing it gives the port back.
        if (fd >= 0)
            ::close(fd);
        return found;
    }();
    return port;
}

const char* const NO_CHANNEL = "Canal não encontrado.";
const char* const NO_MEDIUM = "Mídia não encontrada.";

// The channel a request names, running, or the failure to answer instead.
struct NamedChannel {
    // Set as soon as the code is found in the catalogue, even if the channel itself could not be
    // had.
    const DemoCatalogue::Canal* record = nullptr;
    // Null means that failure is the answer; the callers test this and not the record.
    std::shared_ptr<const LiveChannel> channel;
    OperationOutcome failure;
};

// The checks run from the request to the catalogue to the service, so an unknown code is reported
// as such and not as unavailable content.
NamedChannel namedChannel(ContentService& service, const OperationRequest& request) {
    if (!request.has("cd_canal"))
        return {nullptr, nullptr, missing("cd_canal")};
    const DemoCatalogue::Canal* record = DemoCatalogue::canal(request.field("cd_canal"));
    if (!record)
        return {nullptr, nullptr, OperationOutcome::failure(1, NO_CHANNEL)};
    QString error;
    auto channel = service.channel(record->cd_canal, &error);
    if (!channel)
        return {record, nullptr, unavailable(error)};
    return {record, std::move(channel), OperationOutcome::ok()};
}

OperationOutcome selectCanal(ContentService& service, const OperationRequest& request, QDomElement& body) {
    const auto [record, channel, failure] = namedChannel(service, request);
    if (!channel)
        return failure;
    // Comes after the check above, so refused requests do not count as accesses.
    service.context().catalogue.recordAccess(record->cd_canal);
    QDomElement canal = PlaybackOperations::appendCanal(body, *record);
    QDomElement config = PlaybackOperations::appendLiveConfig(canal, channel->definition());
    // Listed ahead of the real servers, so a client that takes them in order has to get past a
    // refused connection. The default path ends in the same four letters, "live", that the clients
    // of open channels replace.
    if (service.settings().refusedFirst)
        CatalogueOperations::appendElement(
            config, "servidor",
            {{"url",
              service.context().placement.urlOf(ServerPlacement::REFUSED_SERVER,
                                                QStringLiteral("http://127.0.0.1:%1").arg(refusingPort())) +
                  QStringLiteral("/srv0live")}});
    // Open channels' clients turn the last four characters into "free" themselves.
    for (const QString& server : channel->definition().servers)
        CatalogueOperations::appendElement(config, "servidor", {{"url", service.serverUrl(server, "live")}});
    return OperationOutcome::ok();
}

// Serves both drop point operations; livre tells which of them was called.
OperationOutcome selectDropPoint(ContentService& service, const OperationRequest& request, QDomElement& body,
                                 bool livre) {
    const auto [record, channel, failure] = namedChannel(service, request);
    if (!channel)
        return failure;
    const LiveChannel::Definition& definition = channel->definition();
    // The entry point has to match the channel in both directions: an open channel is refused at
    // the closed entry and a closed one at the open entry.
    if (definition.open != livre)
        return OperationOutcome::failure(
            2, livre ? QStringLiteral("Este canal não é aberto.")
                     : QStringLiteral("Canal aberto: use o ponto de entrada livre."));
    // Head piece, start piece and position all come from one reading of the clock, so they fit
    // together.
    const LiveChannel::DropPoint point = channel->dropPoint(ContentService::nowMs());
    // This is the server's clock. The attribute timestamp, set further down for closed channels,
    // differs only in case but holds the start time of the drop point.
    body.setAttribute("timeStamp", CatalogueOperations::serverTime());
    body.setAttribute("headPiece", QString::number(point.headPiece));
    body.setAttribute("pieceNumber", QString::number(point.startPiece));
    if (definition.kind == LivePieceName::Kind::ClosedChannel) {
        body.setAttribute("timestamp",
                          DataUtil::formatDate(QDateTime::fromMSecsSinceEpoch(qint64(point.startMs))));
        body.setAttribute("pointPosition", QString::number(point.position));
        // The same number goes to the other kinds of channel as randomStartId.
        body.setAttribute("sessionId", QString::number(definition.randomStartId));
    } else {
        body.setAttribute("randomStartId", QString::number(definition.randomStartId));
    }
    return OperationOutcome::ok();
}

// The start and size written here are what mp4Piece() later compares for equality, so they must go
// out unrounded and unchanged. The init piece comes first, with a time and duration of 0.
void describeMp4(QDomElement& stream, const OnDemandStream& formato) {
    for (const OnDemandStream::Mp4Piece& piece : formato.mp4Pieces())
        CatalogueOperations::appendElement(stream, "piece",
                                           {{"start", QString::number(piece.start)},
                                            {"size", QString::number(piece.size)},
                                            {"time", QString::number(piece.timeMs)},
                                            {"duration", QString::number(piece.durationMs)}});
}

// The counts refer to the file's own bytes: piecesize and skip leave out the marker byte that
// flvPiece() puts before a piece.
void describeFlv(QDomElement& stream, const OnDemandStream& formato) {
    stream.setAttribute("pieces", QString::number(formato.pieceCount()));
    stream.setAttribute("piecesize", QString::number(formato.pieceSize()));
    for (const OnDemandStream::Key& key : formato.keys())
        CatalogueOperations::appendElement(stream, "key",
                                           {{"position", QString::number(key.position)},
                                            {"timestamp", QString::number(key.timestampMs)},
                                            {"piece", QString::number(key.piece)},
                                            {"skip", QString::number(key.skip)}});
}

// formato is an index into medium.streams and must be within it. Clients see it raised by one as
// cd_formato_stream, and index 0 is the format called Normal.
void describeStream(ContentService& service, QDomElement& midia, const ContentService::Medium& medium,
                    int formato) {
    const OnDemandStream& stream = *medium.streams.at(formato);
    // At least one second, so the bitrate below never divides by 0. It comes out in kilobits per
    // second: 1500000 bytes over 60 seconds give 1500000 * 8 / 1000 / 60 = 200.
    const double seconds = qMax(1.0, stream.durationMs() / 1000);
    QDomElement element = CatalogueOperations::appendElement(
        midia, "stream",
        {{"cd_formato_stream", QString::number(formato + 1)},
         {"formato", formato == 0 ? QStringLiteral("Normal") : QStringLiteral("Econômico")},
         {"id_tipo", stream.hasVideo() ? "V" : "A"},
         {"filenumber", QString::number(stream.fileNumber())},
         {"bitrate", number(stream.fileSize() * 8 / 1000.0 / seconds)},
         {"size", QString::number(stream.fileSize())}});
    if (stream.model() == OnDemandStream::Model::Mp4)
        describeMp4(element, stream);
    else
        describeFlv(element, stream);
    // Fixed values for all on-demand streams, whereas appendLiveConfig() works its times out from
    // the piece length.
    QDomElement config = CatalogueOperations::appendElement(element, "config",
                                                            {{"minBufferTime", "2"},
                                                             {"medBufferTime", "6"},
                                                             {"maxBufferSize", "4000000"},
                                                             {"lowPriorityDownloadSpeed", "2000"}});
    // The code is the server's place in the service's full list plus one, so it does not depend on
    // which servers hold this medium.
    for (const QString& server : medium.servers)
        CatalogueOperations::appendElement(
            config, "servidor",
            {{"cd_servidor_conteudo", QString::number(ContentService::servers().indexOf(server) + 1)},
             {"url", service.serverUrl(server, "vod")}});
}

OperationOutcome selectMidia(ContentService& service, const OperationRequest& request, QDomElement& body) {
    if (!request.has("cd_midia"))
        return missing("cd_midia");
    // Asked before the service is, so that an unknown code gives 1 instead of the -1 for content
    // that cannot be had.
    if (!DemoCatalogue::midia(request.field("cd_midia")))
        return OperationOutcome::failure(1, NO_MEDIUM);
    QString error;
    const auto medium = service.medium(request.field("cd_midia"), &error);
    if (!medium)
        return unavailable(error);
    const DemoCatalogue::Midia& record = *medium->record;
    service.context().catalogue.recordAccess(record.cd_midia);
    // May be null; the two producer attributes that come from it are then left empty.
    const DemoCatalogue::Produtora* produtora = DemoCatalogue::produtora(record.cd_produtora);
    // The length shown is that of the first stream, in whole seconds, so a medium must have at
    // least one stream. The other formats do not affect it.
    QDomElement midia = CatalogueOperations::appendElement(
        body, "midia",
        {{"cd_midia", record.cd_midia},
         {"midia", record.descricao},
         {"duracao", number(medium->streams.first()->durationMs() / 1000)},
         {"midia_logo", record.cd_arquivo_logo},
         {"id_nivel_seguranca", "1"},
         {"id_status", "A"},
         {"isMp4", record.model == DemoCatalogue::PieceKind::Mp4 ? "true" : "false"},
         {"cd_produtora", record.cd_produtora},
         {"produtora", produtora ? produtora->descricao : QString()},
         {"produtora_logo", produtora ? produtora->cd_arquivo_logo : QString()}});
    for (int formato = 0; formato < medium->streams.size(); ++formato)
        describeStream(service, midia, *medium, formato);
    return OperationOutcome::ok();
}

// Reports come for a channel or for a medium. The request is checked in full before any presence
// is recorded, so a bad report leaves no trace in the catalogue.
OperationOutcome keepAlive(ContentService& service, const OperationRequest& request, QDomElement& body) {
    // A request that names both counts as one for the channel; one that names neither is told that
    // cd_canal is absent.
    const bool canal = request.has("cd_canal");
    if (!canal && !request.has("cd_midia"))
        return missing("cd_canal");
    for (const char* field : {"nr_maquina", "finish"})
        if (!request.has(field))
            return missing(field);
    const QString code = request.field(canal ? "cd_canal" : "cd_midia");
    // Stays null for a medium, which is why the answer below tests it before reading the limit.
    const DemoCatalogue::Canal* channel = canal ? DemoCatalogue::canal(code) : nullptr;
    if (canal ? !channel : !DemoCatalogue::midia(code))
        return OperationOutcome::failure(1, canal ? NO_CHANNEL : NO_MEDIUM);
    bool validMachine = false;
    // Read as 64 bits and then held to 1 up to 2147483647, so a number too large for 32 bits is
    // refused and not wrapped. Text that is no number clears validMachine.
    const qint64 machine = request.field("nr_maquina").toLongLong(&validMachine);
    const QString finish = request.field("finish");
    if (!validMachine || machine < 1 || machine > std::numeric_limits<qint32>::max() ||
        (finish != QLatin1String("true") && finish != QLatin1String("false")))
        return OperationOutcome::failure(0, QStringLiteral("Parâmetros inválidos."));
    // The machine is written back from the parsed number, so "007" and "7" are one machine.
    service.context().catalogue.recordPresence(
        code, QString::number(machine), finish == QLatin1String("true"), qint64(ContentService::nowMs()));
    // Turns false only for a channel whose record says its limit is reached; a medium stays
    // active. The presence is recorded in either case.
    body.setAttribute("active", channel && channel->limiteAtingido ? "false" : "true");
    body.setAttribute("timeStamp", CatalogueOperations::serverTime());
    return OperationOutcome::ok();
}
} // namespace

// Has to run before the operations can be answered. The handlers keep a plain pointer to the
// service, which must therefore live as long as they can be called.
void PlaybackOperations::install(ContentService& service) {
    ContentService* content = &service;
    BackendOperations& operations = service.context().operations;
    operations.add("selectCanal", [content](const OperationRequest& r, QDomElement& b) {
        return selectCanal(*content, r, b);
    });
    operations.add("selectCanalDropPoint", [content](const OperationRequest& r, QDomElement& b) {
        return selectDropPoint(*content, r, b, false);
    });
    // Shares its handler with the operation above; the last argument alone makes it the entry for
    // open channels.
    operations.add("selectCanalDropPointLivre", [content](const OperationRequest& r, QDomElement& b) {
        return selectDropPoint(*content, r, b, true);
    });
    operations.add("selectMidia", [content](const OperationRequest& r, QDomElement& b) {
        return selectMidia(*content, r, b);
    });
    operations.add("keepAlive", [content](const OperationRequest& r, QDomElement& b) {
        return keepAlive(*content, r, b);
    });
}

// Returns the new element so that the caller can hang more under it, as selectCanal() does with
// the config. A record whose producer is not in the catalogue gets an empty producer name.
QDomElement PlaybackOperations::appendCanal(QDomElement& body, const DemoCatalogue::Canal& record) {
    const DemoCatalogue::Produtora* produtora = DemoCatalogue::produtora(record.cd_produtora);
    return CatalogueOperations::appendElement(body, "canal",
                                              {{"canal", record.descricao},
                                               {"produtora", produtora ? produtora->descricao : QString()},
                                               {"cd_canal", record.cd_canal},
                                               {"cd_produtora", record.cd_produtora},
                                               {"cd_login", record.cd_login},
                                               {"id_tipo_midia", record.id_tipo_midia},
                                               {"id_tipo_canal", record.id_tipo_canal},
                                               {"bitrate", QString::number(record.bitrate)},
                                               {"canal_logo", record.cd_arquivo_logo}});
}

// Buffer times that suit the channel's piece length: play after two seconds, gather up to three pieces
// in hand, and let the engine catch up with the live edge only beyond what the player gathers (a
// stream switch appends all it gathered at once), since a catch-up leaves less than a piece in hand.
QDomElement PlaybackOperations::appendLiveConfig(QDomElement& canal,
                                                 const LiveChannel::Definition& definition) {
    // For pieces of 5 seconds this gives a minimum of 2, a maxBufferTime of 15 and a medBufferTime
    // of 22. The medium value is meant to be the larger one: it is the catch-up limit and has to
    // stay above what the player gathers.
    const int piece = definition.pieceSeconds;
    return CatalogueOperations::appendElement(
        canal, "config",
        {{"minBufferTime", QString::number(2)},
         {"medBufferTime", QString::number(4 * piece + 2)},
         {"maxBufferTime", QString::number(3 * piece)},
         {"isMp4", definition.kind == LivePieceName::Kind::Mp4 ? "true" : "false"}});
}
