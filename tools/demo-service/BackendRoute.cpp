/*
 * Answers backend calls posted to one route in two formats: a plain form with an XML reply, and a
 * binary one compressed both ways. A call is decoded, recorded in the log, offered to the fault
 * settings, which may answer in place of the operation, then checked for its marker and run by the
 * handler registered for its action. Failures become reply documents with an error code: -2 for an
 * unreadable request, -3 for a missing marker, -1 for a call that cannot be run, or the
 * operation's own code. The route keeps pointers to the server and the context, so both must
 * outlive it.
 */
#include "BackendRoute.h"

#include "BuildConfig.h"
#include "DemoContext.h"
#include "EndlessReply.h"
#include "Faults.h"
#include "GuardedServer.h"
#include "communication/BackendForm.h"
#include "communication/Zlib.h"

#include <QDomDocument>
#include <httplib.h>
#include <thread>

namespace {
constexpr int TEXT = 0;
constexpr int BINARY = 1;

QString header(const httplib::Request& http, const char* name) {
    return QString::fromStdString(http.get_header_value(name));
}

// The class this service answers for, with or without the sub-package.
bool isConteudo(const QString& targetClass) {
    return targetClass == QLatin1String("Conteudo") || targetClass.endsWith(QLatin1String(".Conteudo"));
}

// Takes the named protocol field out of a text-format call.
QString takeField(BackendForm::Fields& fields, const QString& name) {
    // Only the first match is removed, and the return follows at once because takeAt shifts the
    // later entries. A second field of the same name stays in the list; a missing one gives a null
    // string.
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields.at(i).first == name)
            return fields.takeAt(i).second;
    return QString();
}

// The closed call codes of a list, at most BackendRoute::MAX_CLOSED_CODES of them.
QStringList closedCodesOf(const QString& list) {
    QStringList codes;
    // Empty parts are skipped, so "a,,b," gives two codes. The tokenizer is lazy: once the cap is
    // reached, the rest of the list is not split.
    for (const QStringView code : QStringView(list).tokenize(u',', Qt::SkipEmptyParts)) {
        if (codes.size() == BackendRoute::MAX_CLOSED_CODES)
            break;
        codes.append(code.toString());
    }
    return codes;
}

// A name the caller sent, as an error message quotes it: a name of any length is not echoed whole.
QString quotedName(const QString& name) {
    constexpr qsizetype QUOTED = 64;
    return name.size() <= QUOTED ? name : name.left(QUOTED) + QStringLiteral("…");
}
} // namespace

std::optional<BackendRoute::Decoded> BackendRoute::decode(int format, const QByteArray& body,
                                                          const httplib::Request& http, QString* problem) {
    QByteArray form = body;
    if (format == BINARY) {
        QString error;
        // The limit applies to the inflated form, since a small compressed body can expand to many
        // times its size.
        const std::optional<QByteArray> inflated = Zlib::decompress(body, &error, MAX_FORM_BYTES);
        if (!inflated) {
            *problem = QStringLiteral("Requisição ilegível: ") + error;
            return std::nullopt;
        }
        form = *inflated;
    }
    // Fields are counted by their separators before any list is built. With a limit of 3, "a&b&c"
    // has two separators and passes, while "a&b&c&d" has three and is refused.
    if (form.count('&') >= MAX_FIELDS) {
        *problem = QStringLiteral("Requisição ilegível: mais de %1 campos.").arg(MAX_FIELDS);
        return std::nullopt;
    }
    BackendForm::Fields fields = BackendForm::decode(form);
    Decoded decoded;
    CallLog::Call& call = decoded.call;
    call.format = format;
    // The log's copy is taken before takeField strips the list, so it still holds the protocol
    // fields and the marker as they were sent.
    call.fields = fields;
    if (format == BINARY) {
        call.targetClass = header(http, "Backend-Class");
        call.action = header(http, "Backend-Action");
        call.timeout = header(http, "Backend-Timeout");
        call.callCode = header(http, "Backend-CallCode");
        call.closedCallCodes = closedCodesOf(header(http, "Backend-ClosedCallCodes"));
    } else {
        call.targetClass = takeField(fields, QStringLiteral("class"));
        call.action = takeField(fields, QStringLiteral("action"));
        call.timeout = takeField(fields, QStringLiteral("timeout"));
        call.callCode = takeField(fields, QStringLiteral("callCode"));
        call.closedCallCodes = closedCodesOf(takeField(fields, QStringLiteral("closedCallCodes")));
    }
    const QString marker = QString::fromLatin1(BuildConfig::markerField);
    // The marker travels in the form in both formats. It is taken out even when its value is
    // wrong; handle decides what its absence means.
    decoded.markerPresent = takeField(fields, marker) == QLatin1String("x");
    decoded.request.targetClass = call.targetClass;
    decoded.request.action = call.action;
    decoded.request.callCode = call.callCode;
    // Inserting into the hash replaces an earlier value, so the last of several fields with one
    // name is what the operation sees.
    for (const auto& [name, value] : fields)
        decoded.request.fields.insert(name, value);
    return decoded;
}

QString BackendRoute::errorReply(int code, const QString& message, bool debug, const QString& debugText) {
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("resposta"));
    document.appendChild(root);
    root.setAttribute(QStringLiteral("error"), code);
    if (debug)
        root.setAttribute(QStringLiteral("debug"), QStringLiteral("true"));
    QDomElement text = document.createElement(QStringLiteral("message"));
    text.appendChild(document.createTextNode(message));
    root.appendChild(text);
    // The body element is added even when it has no text, so an error reply keeps the element a
    // successful one has.
    QDomElement body = document.createElement(QStringLiteral("body"));
    if (!debugText.isEmpty())
        body.appendChild(document.createTextNode(debugText));
    root.appendChild(body);
    return BackendForm::compactXml(document.documentElement());
}

QByteArray BackendRoute::encodeReply(int format, const QString& xml) {
    const QByteArray bytes = xml.toUtf8();
    return format == BINARY ? Zlib::compress(bytes) : bytes;
}

void BackendRoute::send(httplib::Response& response, int format, const QString& xml) {
    const QByteArray bytes = encodeReply(format, xml);
    response.set_content(bytes.constData(), std::size_t(bytes.size()),
                         format == BINARY ? "application/octet-stream" : "text/xml; charset=utf-8");
}

QString BackendRoute::run(DemoContext& context, const OperationRequest& request,
                          const AttributeOverrides& overrides) {
    if (request.action.isEmpty())
        return errorReply(-1, QStringLiteral("Ação não informada."));
    if (!isConteudo(request.targetClass))
        return errorReply(-1,
                          QStringLiteral("Classe desconhecida: %1.").arg(quotedName(request.targetClass)));
    // find returns a copy, so replacing the action's handler meanwhile does not disturb this call.
    const OperationHandler handler = context.operations.find(request.action);
    if (!handler)
        return errorReply(-1, QStringLiteral("Ação desconhecida: %1.").arg(quotedName(request.action)));
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("resposta"));
    document.appendChild(root);
    QDomElement body = document.createElement(QStringLiteral("body"));
    root.appendChild(body);
    OperationOutcome outcome;
    try {
        // A QDomElement is a handle to a shared node, so what the handler adds to body lands in
        // document. After an exception or a failure outcome that partly filled document is dropped
        // and a separate error reply is built.
        outcome = handler(request, body);
    } catch (const std::exception& e) {
        return errorReply(-1, QStringLiteral("Falha interna: %1").arg(QString::fromUtf8(e.what())));
    }
    if (!outcome.success)
        return errorReply(outcome.error, outcome.message);
    // Overrides come last because they change elements the handler has just created; error replies
    // are returned earlier and stay untouched.
    applyOverrides(overrides, document);
    return BackendForm::compactXml(root);
}

bool BackendRoute::faultsHit(Faults& faults, const QString& action) {
    // An empty backend.action means the faults apply to every action; otherwise other actions
    // leave here.
    const QString only = faults.value(QStringLiteral("backend.action"));
    if (!only.isEmpty() && only != action)
        return false;
    const bool any = !faults.value("backend.delay").isEmpty() || faults.isOn("backend.drop") ||
                     faults.isOn("backend.garbage") || !faults.value("backend.error").isEmpty() ||
                     !faults.value("backend.reply").isEmpty() || !faults.value("backend.status").isEmpty() ||
                     faults.isOn("backend.endless") ||
                     !faults.startingWith(QStringLiteral("reply.")).isEmpty();
    // The use is taken last, so a call for another action, or one made with no backend fault set,
    // does not spend it.
    return any && faults.takeUse(QStringLiteral("backend"));
}

bool BackendRoute::answerByFaults(const Faults& faults, int format, const httplib::Server& server,
                                  httplib::Response& response) {
    // A delay alone does not answer the call: the function goes on and may return false, so the
    // operation still runs, only later. The wait is capped at 600000 ms, ten minutes. From here on
    // the first setting that applies wins, in the order of the checks.
    if (const double delay = faults.number(QStringLiteral("backend.delay")); delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(qint64(qMin(delay, 600000.0))));
    if (faults.isOn("backend.drop")) {
        // Headers promise a body that never comes: the connection is closed mid-reply.
        response.set_content_provider(1024, "application/octet-stream",
                                      [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        return true;
    }
    if (faults.isOn("backend.garbage")) {
        static const char garbage[] = "\x01\x02 not a reply \xff\xfe";
        // The explicit length leaves out the literal's terminating zero: sizeof counts it, hence
        // the minus one.
        response.set_content(garbage, sizeof garbage - 1, "application/octet-stream");
        return true;
    }
    // toInt gives 0 for an empty or non-numeric value, which is out of range, so the next checks
    // get their turn.
    if (const int status = faults.value("backend.status").toInt(); status >= 200 && status <= 599) {
        response.status = status;
        response.set_content(std::string(), "text/plain");
        return true;
    }
    if (faults.isOn("backend.endless")) {
        EndlessReply::answer(response, format == BINARY, server);
        return true;
    }
    // The configured text goes out without being parsed, so it may be malformed XML; send still
    // encodes it in the caller's format.
    if (const QString reply = faults.value("backend.reply"); !reply.isEmpty()) {
        send(response, format, reply);
        return true;
    }
    if (const QString code = faults.value("backend.error"); !code.isEmpty()) {
        const QString message = faults.value("backend.message");
        send(response, format,
             errorReply(code.toInt(), message.isEmpty() ? QStringLiteral("Erro simulado.") : message,
                        faults.isOn("backend.debug"),
                        QStringLiteral("diagnóstico do servidor de demonstração")));
        return true;
    }
    return false;
}

BackendRoute::AttributeOverrides BackendRoute::overridesOf(const Faults& faults) {
    AttributeOverrides overrides;
    for (const auto& [name, value] : faults.startingWith(QStringLiteral("reply."))) {
        // The split is at the first dot: "video.title" gives element video and attribute title,
        // and "a.b.c" gives a and b.c. A name with no dot, or with nothing before or after it, is
        // skipped.
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot > 0 && dot + 1 < name.size())
            overrides.append({name.left(dot), name.mid(dot + 1), value});
    }
    return overrides;
}

void BackendRoute::applyOverrides(const AttributeOverrides& overrides, QDomDocument& document) {
    for (const AttributeOverride& override : overrides) {
        // Every element with the tag is changed, wherever it stands in the document. Setting an
        // attribute adds or removes no element, so the list stays valid during the loop.
        const QDomNodeList elements = document.elementsByTagName(override.element);
        for (int i = 0; i < elements.size(); ++i)
            elements.at(i).toElement().setAttribute(override.attribute, override.value);
    }
}

QString BackendRoute::refusal(int status) {
    switch (status) {
    case 413:
        return QStringLiteral("Requisição grande demais: mais de %1 bytes.")
            .arg(GuardedServer::MAX_BODY_BYTES);
    case 415:
        return QStringLiteral("Requisição ilegível: codificação ou formulário não aceito.");
    default:
        return QStringLiteral("Requisição ilegível: corpo incompleto.");
    }
}

void BackendRoute::handle(DemoContext& context, const httplib::Server& server, const httplib::Request& http,
                          const std::optional<QByteArray>& body, httplib::Response& response) {
    // The format is settled before the body is looked at, so that even a refusal reaches the
    // caller in the encoding it expects.
    const int format = header(http, "Backend-Protocol") == QLatin1String("1") ? BINARY : TEXT;
    if (!body) {
        // With no body, response.status holds the reason. It selects the message and is left as it
        // is, so the HTTP status goes out along with the error document.
        send(response, format, errorReply(-2, refusal(response.status)));
        return;
    }
    QString problem;
    const std::optional<Decoded> decoded = decode(format, *body, http, &problem);
    if (!decoded) {
        send(response, format, errorReply(-2, problem));
        return;
    }
    // Recording comes before the faults and the marker check, so dropped and refused calls show up
    // in the log too; a form that could not be decoded does not.
    context.calls.record(decoded->call);
    const bool hit = faultsHit(context.faults, decoded->request.action);
    // Faults go ahead of the marker check, so a simulated answer reaches unmarked callers as well.
    // When they only delay the call or set overrides, processing carries on below.
    if (hit && answerByFaults(context.faults, format, server, response))
        return;
    if (!decoded->markerPresent) {
        send(response, format, errorReply(-3, QStringLiteral("Cliente não reconhecido.")));
        return;
    }
    // Overrides apply only if this call took the fault's use; otherwise an empty list leaves the
    // reply as the operation made it.
    send(response, format,
         run(context, decoded->request, hit ? overridesOf(context.faults) : AttributeOverrides()));
}

// The body is read here rather than by the library, which would refuse a text-format form past 8 KiB
// and take chunked or encoded bodies in whole.
void BackendRoute::install(GuardedServer& server, DemoContext& context) {
    DemoContext* ctx = &context;
    const httplib::Server* http = &server;
    server.postWithBody(
        "/sistema/backend", GuardedServer::MAX_BODY_BYTES,
        [ctx, http](const httplib::Request& request, httplib::Response& response,
                    const std::optional<QByteArray>& body) { handle(*ctx, *http, request, body, response); });
}
