/*
 * Serves live and on-demand pieces over HTTP and lets loopback callers read or change the run
 * settings. A piece request must name a known server, may be answered early by a request-stage
 * fault, and then has its name decoded and matched to a stream the server carries. Ordinary live
 * and on-demand answers meet in servePiece, which takes the server's faults only once there is a
 * body to send. The handlers keep no state of their own and work on the ContentService given to
 * install.
 */
#include "content/ContentRoutes.h"

#include "AdminRoute.h"
#include "DemoCatalogue.h"
#include "DemoContext.h"
#include "Faults.h"
#include "content/ContentService.h"
#include "content/LivePieceNameReader.h"
#include "content/MidiaPieceNameReader.h"
#include "content/PieceResponder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>

namespace {
// The handler reads the groups by number: server, variant, name. So /srv2free/ab12.swf gives srv2,
// free and ab12, and a new group in front would shift them.
const char* const PIECE_ROUTE = R"(/(srv[0-9])(live|free|vod)/([0-9a-z]{1,64})\.swf)";

void servePiece(httplib::Response& response, std::optional<QByteArray> body, ContentService& service,
                const QString& server, const httplib::Server& http) {
    if (!body) {
        PieceResponder::unknown(response);
        return;
    }
    PieceResponder::serve(response, std::move(*body), ServerFaults::takeFor(service.context().faults, server),
                          http);
}

void liveRequest(httplib::Response& response, ContentService& service, const QString& server, bool free,
                 const QString& name, const httplib::Server& http) {
    const auto address = LivePieceNameReader::read(name);
    QString error;
    const auto channel = address ? service.channel(address->canal, &error) : nullptr;
    // A null channel has two causes. If the catalogue knows the code, the media could not be had
    // and error holds the reason. An undecodable name or a code outside the catalogue falls
    // through to the unknown answer below.
    if (!channel && address && DemoCatalogue::canal(QString::number(address->canal)))
        return PieceResponder::failed(response, error);
    // The open flag must agree with the route's variant: a closed channel asked for under free, or
    // an open one under live, is unknown here even while it runs.
    if (!channel || !channel->isCarriedBy(server) || channel->definition().open != free) {
        PieceResponder::unknown(response);
        return;
    }
    Faults& faults = service.context().faults;
    // This stage comes before the piece is looked up, so the hollow answer is built from the
    // current time and does not depend on the piece number asked for.
    if (ServerFaults::takeFor(faults, server, ServerFaults::Stage::LivePiece).anyPiece)
        return PieceResponder::serve(response, channel->hollowPiece(ContentService::nowMs()), {}, http);
    LiveChannel::Piece piece = channel->piece(*address, ContentService::nowMs());
    if (piece.status == LiveChannel::Status::NotYet) {
        PieceResponder::notYet(response);
        return;
    }
    servePiece(response,
               piece.status == LiveChannel::Status::Served ? std::optional(std::move(piece.body))
                                                           : std::nullopt,
               service, server, http);
}

void onDemandRequest(httplib::Response& response, ContentService& service, const QString& server,
                     const QString& name, const httplib::Server& http) {
    const auto fileNumber = MidiaPieceNameReader::fileNumberOf(name);
    QString error;
    const auto stream = fileNumber ? service.streamOf(*fileNumber, server, &error) : nullptr;
    // Only streamOf fills error, and it runs only when the name gave a file number, so fileNumber
    // is dereferenced only when it has a value. Keep the error test ahead of carries.
    if (!stream && !error.isEmpty() && service.carries(*fileNumber, server))
        return PieceResponder::failed(response, error);
    std::optional<QByteArray> body;
    // The stream's model picks the reader, not the name: MP4 pieces are addressed by start and
    // size, FLV pieces by number. A name that reader cannot decode leaves body empty and ends as
    // unknown.
    if (stream && stream->model() == OnDemandStream::Model::Mp4) {
        if (const auto address = MidiaPieceNameReader::readMp4(name))
            body = stream->mp4Piece(address->start, address->size);
    } else if (stream) {
        if (const auto address = MidiaPieceNameReader::readFlv(name))
            body = stream->flvPiece(address->piece);
    }
    servePiece(response, std::move(body), service, server, http);
}

QJsonObject channelJson(const LiveChannel& channel) {
    const LiveChannel::Definition& definition = channel.definition();
    // Read once, so that newestPiece and nowMs describe the same instant and nextAvailableAtMs
    // minus nowMs is the wait for the next piece.
    const double now = ContentService::nowMs();
    const qint64 newest = channel.clock().newestAt(now);
    return QJsonObject{{"cd_canal", definition.code},
                       {"randomStartId", definition.randomStartId},
                       {"kindDigit", QString(LivePieceName::kindDigit(definition.kind))},
                       {"pieceSeconds", definition.pieceSeconds},
                       {"piecesPerProgramme", channel.clock().piecesPerProgramme()},
                       {"newestPiece", newest},
                       {"newestHeader", channel.clock().headerOf(channel.clock().programmeOf(newest))},
                       {"nextAvailableAtMs", channel.clock().availableAtMs(newest + 1)},
                       {"nowMs", now},
                       {"servers", QJsonArray::fromStringList(definition.servers)}};
}

void json(httplib::Response& response, const QJsonObject& object) {
    response.set_content(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(),
                         "application/json");
}

void forbidden(httplib::Response& response) {
    response.status = 403;
    response.set_content("forbidden\n", "text/plain");
}

void adminGet(const httplib::Request& http, httplib::Response& response, ContentService& service) {
    if (!AdminRoute::isLoopback(http))
        return forbidden(response);
    QJsonObject answer{{"settings", service.settings().text()}};
    if (http.has_param("canal")) {
        QString error;
        // Asking about a channel also starts it if it is not running yet, so the first request may
        // have to wait for its media.
        const auto channel = service.channel(QString::fromStdString(http.get_param_value("canal")), &error);
        if (!channel) {
            response.status = 404;
            response.set_content(error.toStdString() + "\n", "text/plain");
            return;
        }
        answer.insert("channel", channelJson(*channel));
    }
    json(response, answer);
}

void adminPost(const httplib::Request& http, httplib::Response& response, ContentService& service) {
    if (!AdminRoute::isLoopback(http))
        return forbidden(response);
    QString error;
    if (!service.changeSettings(QString::fromStdString(http.body), &error)) {
        response.status = 400;
        response.set_content(error.toStdString() + "\n", "text/plain");
        return;
    }
    json(response, QJsonObject{{"settings", service.settings().text()}});
}
} // namespace

void ContentRoutes::install(httplib::Server& server, ContentService& service) {
    // The handlers capture these pointers and run after install has returned, so both objects must
    // outlive the last request.
    ContentService* content = &service;
    const httplib::Server* http = &server;
    server.Get(PIECE_ROUTE, [content, http](const httplib::Request& request, httplib::Response& response) {
        const QString server = QString::fromStdString(request.matches[1]);
        const QString variant = QString::fromStdString(request.matches[2]);
        const QString name = QString::fromStdString(request.matches[3]);
        // The pattern also matches names such as srv7, which no entry of servers() backs.
        if (!ContentService::servers().contains(server))
            return PieceResponder::unknown(response);
        const ServerFaults first =
            ServerFaults::takeFor(content->context().faults, server, ServerFaults::Stage::Request);
        const QString ownUrl = content->context().baseUrl + QString::fromStdString(request.path);
        if (PieceResponder::answerFirst(response, first, ownUrl, *http))
            return;
        if (variant == QLatin1String("vod"))
            return onDemandRequest(response, *content, server, name, *http);
        liveRequest(response, *content, server, variant == QLatin1String("free"), name, *http);
    });
    server.Get("/admin/content", [content](const httplib::Request& request, httplib::Response& response) {
        adminGet(request, response, *content);
    });
    server.Post("/admin/content", [content](const httplib::Request& request, httplib::Response& response) {
        adminPost(request, response, *content);
    });
}
