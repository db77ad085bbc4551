#pragma once

#include "BackendOperations.h"
#include "CallLog.h"

#include <QByteArray>
#include <QList>
#include <optional>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib
class Faults;
class GuardedServer;
class QDomDocument;
struct DemoContext;

// POST /sistema/backend: a call in either request format (binary: zlib form and Backend- headers; text:
// plain form with the protocol's five fields), answered with the reply envelope in the same format.
// Whatever comes in, the answer is a reply of the protocol: a malformed call gets an error reply, a
// body refused by the server (past its cap, or in a form that is not read) one with the HTTP status
// that says why.
class BackendRoute {
public:
    static constexpr qsizetype MAX_FORM_BYTES = 8 * 1024 * 1024; // inflated, binary format
    // The client sends about a dozen fields and reports at most 18 closed codes; a form past these
    // is not a call, and reading it would cost far more memory than its bytes.
    static constexpr qsizetype MAX_FIELDS = 256;
    static constexpr qsizetype MAX_CLOSED_CODES = 256;

    static void install(GuardedServer& server, DemoContext& context);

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
    // An attribute the faults set on every element of a name in a reply (reply.ELEMENT.ATTRIBUTE).
    struct AttributeOverride {
        QString element;
        QString attribute;
        QString value;
    };
    using AttributeOverrides = QList<AttributeOverride>;

    // A call whose body the server read, or refused (no body: the response's status says why).
    static void handle(DemoContext& context, const httplib::Server& server, const httplib::Request& http,
                       const std::optional<QByteArray>& body, httplib::Response& response);
    static QString refusal(int status);
    static QString run(DemoContext& context, const OperationRequest& request,
                       const AttributeOverrides& overrides);
    // Whether the backend faults hit this call (backend.action, and backend.times counted).
    static bool faultsHit(Faults& faults, const QString& action);
    // Answers the call as the faults say; false when they leave the answer to the operation.
    static bool answerByFaults(const Faults& faults, int format, const httplib::Server& server,
                               httplib::Response& response);
    static AttributeOverrides overridesOf(const Faults& faults);
    static void applyOverrides(const AttributeOverrides& overrides, QDomDocument& document);
    static void send(httplib::Response& response, int format, const QString& xml);
};
