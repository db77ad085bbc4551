#include "AdminRoute.h"

#include "CallLog.h"
#include "DemoContext.h"
#include "Faults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>

namespace {
using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

// The handler, behind the loopback check.
Handler loopbackOnly(Handler handler) {
    return [handler = std::move(handler)](const httplib::Request& http, httplib::Response& response) {
        if (!AdminRoute::isLoopback(http)) {
            response.status = 403;
            response.set_content("forbidden\n", "text/plain");
            return;
        }
        handler(http, response);
    };
}

void text(httplib::Response& response, const QString& body) {
    response.set_content(body.toStdString() + "\n", "text/plain; charset=utf-8");
}
} // namespace

bool AdminRoute::isLoopback(const httplib::Request& http) {
    const std::string& peer = http.remote_addr;
    return peer == "127.0.0.1" || peer == "::1" || peer == "::ffff:127.0.0.1" || peer.rfind("127.", 0) == 0;
}

void AdminRoute::install(httplib::Server& server, DemoContext& context) {
    DemoContext* ctx = &context;
    server.Get("/admin/faults", loopbackOnly([ctx](const httplib::Request&, httplib::Response& response) {
                   text(response, ctx->faults.text());
               }));
    server.Post(
        "/admin/faults", loopbackOnly([ctx](const httplib::Request& http, httplib::Response& response) {
            const QString faultText = QString::fromStdString(http.body);
            QString error;
            const bool ok = http.get_param_value("merge") == "true" ? ctx->faults.merge(faultText, &error)
                                                                    : ctx->faults.parse(faultText, &error);
            if (!ok)
                response.status = 400;
            text(response, ok ? ctx->faults.text() : error);
        }));
    server.Delete("/admin/faults", loopbackOnly([ctx](const httplib::Request&, httplib::Response& response) {
                      ctx->faults.clear();
                      text(response, QString());
                  }));
    server.Get("/admin/calls", loopbackOnly([ctx](const httplib::Request&, httplib::Response& response) {
                   const QJsonObject all{
                       {"calls", ctx->calls.calls()},
                       {"closedCallCodes", QJsonArray::fromStringList(ctx->calls.closedCodes())}};
                   response.set_content(QJsonDocument(all).toJson(QJsonDocument::Compact).toStdString(),
                                        "application/json");
               }));
    server.Delete("/admin/calls", loopbackOnly([ctx](const httplib::Request&, httplib::Response& response) {
                      ctx->calls.clear();
                      text(response, QString());
                  }));
}
