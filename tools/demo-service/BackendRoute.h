#pragma once

#include "BackendOperations.h"
#include "CallLog.h"

#include <QByteArray>
#include <optional>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib
struct DemoContext;

// POST /sistema/backend: a call in either request format (binary: zlib form and Backend- headers; text:
// plain form with the protocol's five fields), answered with the reply envelope in the same format.
// Whatever comes in, the answer is a reply of the protocol: a malformed call gets an error reply.
class BackendRoute {
public:
    static constexpr qsizetype MAX_FORM_BYTES = 8 * 1024 * 1024;

    static void install(httplib::Server& server, DemoContext& context);

    // A decoded call, or the error reply text for one that cannot be read.
    struct Decoded {
        CallLog::Call call;
        OperationRequest request;
        bool markerPresent = false;
    };
    static std::optional<Decoded> decode(int format, const QByteArray& body, const httplib::Request& http,
                                         QString* problem);

    // The reply envelope: an error reply, or a success with the body an operation filled.
    static QString errorReply(int code, const QString& message, bool debug = false,
                              const QString& debugText = {});
    static QByteArray encodeReply(int format, const QString& xml);

private:
    static void handle(DemoContext& context, const httplib::Request& http, httplib::Response& response);
    static QString run(DemoContext& context, const OperationRequest& request);
    // Applies the backend faults to this call; true when the fault answered it already.
    static bool applyFaults(DemoContext& context, const QString& action, int format,
                            httplib::Response& response);
    static void send(httplib::Response& response, int format, const QString& xml);
};
