/*
 * Carries out one remote call: send() turns the parameters into form fields, packs them with the
 * target class, action and call code in binary or text form, and starts a BackendRequest, whose
 * answer comes back through deliver() to the response function. Calls share one network manager
 * and the ClosedCallCodes list: the code of an answered call is added there and reported with
 * later requests until one of them succeeds. Each send raises m_running once, and deliver() or
 * deliverBusy() lowers it once.
 */
#include "communication/BackendCall.h"

#include "BuildConfig.h"
#include "communication/BackendForm.h"
#include "communication/BackendRequest.h"
#include "communication/ClosedCallCodes.h"
#include "communication/Zlib.h"
#include "framework/async/events/SimpleError.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QUrl>

namespace {
QString base36(quint64 number) {
    return QString::number(number, 36);
}

quint64 randomBelow(double limit) {
    // generateDouble() is at least 0 and below 1, so the cast leaves a whole number from 0 to
    // limit - 1.
    return quint64(QRandomGenerator::global()->generateDouble() * limit);
}

// A header value, never null: Qt drops a header whose value is null, and an empty closed-code list is
// still sent.
QByteArray headerValue(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return bytes.isNull() ? QByteArray("") : bytes;
}

BackendRequest::Encoded encodeBinary(const QNetworkRequest& base, const BackendForm::Fields& fields,
                                     const QString& target, const QString& action, int timeout,
                                     const QString& callCode, const QString& closedList) {
    BackendRequest::Encoded encoded{base, Zlib::compress(BackendForm::encode(fields))};
    QNetworkRequest& request = encoded.request;
    request.setRawHeader("Content-Type", "application/octet-stream");
    request.setRawHeader("Backend-Protocol", "1");
    request.setRawHeader("Backend-Class", headerValue(target));
    request.setRawHeader("Backend-Action", headerValue(action));
    request.setRawHeader("Backend-Timeout", QByteArray::number(timeout));
    request.setRawHeader("Backend-CallCode", headerValue(callCode));
    request.setRawHeader("Backend-ClosedCallCodes", headerValue(closedList));
    return encoded;
}

BackendRequest::Encoded encodeText(const QNetworkRequest& base, BackendForm::Fields fields,
                                   const QString& target, const QString& action, int timeout,
                                   const QString& callCode, const QString& closedList) {
    fields.append({QStringLiteral("class"), target});
    fields.append({QStringLiteral("action"), action});
    fields.append({QStringLiteral("timeout"), QString::number(timeout)});
    fields.append({QStringLiteral("callCode"), callCode});
    fields.append({QStringLiteral("closedCallCodes"), closedList});
    BackendRequest::Encoded encoded{base, BackendForm::encode(fields)};
    encoded.request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    encoded.request.setRawHeader("Backend-Protocol", "0");
    return encoded;
}
} // namespace

BackendCall::BackendCall(QString className, QString action, ResponseFn done, QObject* parent)
    : QObject(parent), className(std::move(className)), action(std::move(action)), settings(defaults),
      callSubPackage(subPackage), responseFn(std::move(done)) {}

// Children (the requests in flight) abort their replies as they go.
BackendCall::~BackendCall() = default;

QString BackendCall::targetClass() const {
    return callSubPackage.isEmpty() ? className : callSubPackage + QLatin1Char('.') + className;
}

QString BackendCall::targetUrl() const {
    if (callUrl.isEmpty())
        return url;
    // With a backend path of /sistema/backend, a callUrl of "outro" gives /sistema/outro; a full
    // address replaces url altogether.
    return QUrl(url).resolved(QUrl(callUrl)).toString();
}

QString BackendCall::newCallCode() {
    // The parts are not padded: three zeros give "000", while the largest first part, 3265918,
    // takes five digits and the other two at most four each.
    return base36(randomBelow(3265919)) + base36(randomBelow(1679615)) + base36(randomBelow(1679615));
}

QNetworkAccessManager* BackendCall::network() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

void BackendCall::send() {
    send(parameters);
}

void BackendCall::send(const QVariantMap& params) {
    qDeleteAll(std::exchange(m_finished, {}));
    ++m_running;
    // This send is already counted, so more than 1 means another is in flight: a second send takes
    // the count from 1 to 2, gets the busy answer and puts it back to 1.
    if (!settings.multiRequests && m_running > 1) {
        deliverBusy();
        return;
    }
    QVariantMap values = params;
    values.insert(QString::fromLatin1(BuildConfig::markerField), QStringLiteral("x"));
    const QString code = callCode.isEmpty() ? newCallCode() : callCode;
    // This same list goes to the request, so that deliver() takes off just the codes this send
    // reported; codes closed in the meantime wait for a later one.
    const QStringList reported = ClosedCallCodes::reportable();
    const QString closedList = reported.join(QLatin1Char(','));
    const BackendForm::Fields fields = BackendForm::fieldsOf(values);
    QNetworkRequest base{QUrl(targetUrl())};
    base.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // dataFormat must be one of the two constants: anything but REQUEST_TEXT is encoded as binary
    // here, while BackendReply::read inflates only for REQUEST_BINARY.
    BackendRequest::Encoded encoded =
        settings.dataFormat == REQUEST_TEXT
            ? encodeText(base, fields, targetClass(), action, settings.requestTimeout, code, closedList)
            : encodeBinary(base, fields, targetClass(), action, settings.requestTimeout, code, closedList);
    auto* request = new BackendRequest(this, std::move(encoded), code, reported, settings.dataFormat,
                                       settings.requestTimeout, settings.requestTries);
    request->startTry();
}

void BackendCall::deliverBusy() {
    auto response = std::make_shared<BackendResponse>(false);
    response->setErrorCode(BackendResponse::ERROR_BUSY);
    response->setError(std::make_shared<SimpleError>(QStringLiteral("Outra comunicação está em execução.")));
    --m_running;
    if (responseFn)
        responseFn(response);
}

void BackendCall::deliver(BackendRequest* request, const BackendResponsePtr& response) {
    ClosedCallCodes::add(request->callCode());
    // A failed answer leaves the reported codes on the list, so a later request reports them
    // again.
    if (response->success())
        ClosedCallCodes::remove(request->reportedCodes());
    // The request is done; it goes with the next send or with the call.
    m_finished.append(request);
    // Lowered before the response function runs, so that it can send again without a busy answer.
    --m_running;
    if (deleteWhenAnswered && m_running == 0)
        deleteLater();
    // The copy keeps the function alive while it runs, even if it replaces responseFn or destroys
    // the call.
    const ResponseFn fn = responseFn;
    if (fn)
        fn(response);
}
