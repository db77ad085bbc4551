/*
 * Runs a demo service for the tests and turns Qt's asynchronous calls into blocking ones. The HTTP
 * helpers end in send(), which spins a local event loop until the reply finishes and copies the
 * outcome into a Fetch. call() waits in the same way for the client's own backend operations;
 * these find the service through BackendCall's static settings, so the instance started last
 * receives them.
 */
#include "content_demo.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTimer>
#include <memory>

namespace {
QString binDir() {
    const QString dir = qEnvironmentVariable("MRV_BIN_DIR");
    return dir.isEmpty() ? QStringLiteral(".") : dir;
}

ContentDemo::Fetch send(QNetworkRequest request, const QByteArray& verb, const QByteArray& body,
                        int transferTimeoutMs) {
    // Declared before the reply, so that it outlives it.
    QNetworkAccessManager network;
    request.setTransferTimeout(transferTimeoutMs);
    // A 302 comes back as it is, with its Location, so a redirect to itself ends after one
    // request.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, verb, body));
    ContentDemo::Fetch fetch;
    qint64 seen = 0;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, [&](qint64 received, qint64) {
        // Repeated totals don't count: reports of 100, 100 and 250 bytes make two.
        if (received > seen)
            ++fetch.progressReports;
        seen = qMax(seen, received);
    });
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Waiting for a finished signal that has already been emitted would never return.
    if (!reply->isFinished())
        loop.exec();
    fetch.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    fetch.body = reply->isOpen() ? reply->readAll() : QByteArray();
    fetch.error = reply->error();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // -1 keeps a missing header apart from a declared length of 0.
    fetch.declaredLength = length.isValid() ? length.toLongLong() : -1;
    fetch.location = reply->rawHeader("Location");
    return fetch;
}
} // namespace

QString ContentDemo::sharedDataDir() {
    // MRV_BIN_DIR=/b/bin gives /b/content-test-data; unset or empty, the folder lies beside the
    // working directory.
    return QDir(binDir() + QStringLiteral("/../content-test-data")).absolutePath();
}

ContentDemo::ContentDemo(const QStringList& extraArguments) : m_process({}, extraArguments, sharedDataDir()) {
    if (!m_process.isRunning())
        return;
    BackendCall::url = baseUrl() + QStringLiteral("/sistema/backend");
    BackendCall::subPackage = QStringLiteral("mobile");
}

ContentDemo::~ContentDemo() {
    // Idle keep-alive connections would hold the service's workers until they time out.
    BackendCall::network()->clearConnectionCache();
}

ContentDemo::Fetch ContentDemo::get(const QString& url, int transferTimeoutMs) {
    return send(QNetworkRequest(QUrl(url)), "GET", {}, transferTimeoutMs);
}

ContentDemo::Fetch ContentDemo::post(const QString& path, const QByteArray& body) const {
    QNetworkRequest request(QUrl(baseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
    return send(request, "POST", body, 30000);
}

ContentDemo::Fetch ContentDemo::remove(const QString& path) const {
    return send(QNetworkRequest(QUrl(baseUrl() + path)), "DELETE", {}, 30000);
}

bool ContentDemo::setContent(const QString& items) const {
    return post(QStringLiteral("/admin/content"), items.toUtf8()).status == 200;
}

// A body that is empty, not JSON or without a channel gives an empty object.
QJsonObject ContentDemo::channel(int cd_canal) const {
    const Fetch fetch = path(QStringLiteral("/admin/content?canal=%1").arg(cd_canal), 60000);
    return QJsonDocument::fromJson(fetch.body).object().value("channel").toObject();
}

bool ContentDemo::setFaults(const QString& items) const {
    return post(QStringLiteral("/admin/faults"), items.toUtf8()).status == 200;
}

bool ContentDemo::clearFaults() const {
    return remove(QStringLiteral("/admin/faults")).status == 200;
}

ContentDemo::Answer ContentDemo::call(const Operation& operation) const {
    Answer answer;
    bool answered = false;
    QEventLoop loop;
    QObject owner;
    operation(
        [&](const BackendResponsePtr& response) {
            answered = true;
            answer.success = response->success();
            answer.body = response->body();
            answer.errorMessage = response->errorMessage();
            answer.errorCode = response->errorCode();
            loop.quit();
        },
        &owner);
    // A first call may wait for the media to be made.
    QTimer::singleShot(90000, &loop, &QEventLoop::quit);
    // The operation may answer before it returns. quit() has no effect on a loop not yet running,
    // so exec() would then wait out the 90 seconds. After a timeout the Answer keeps its defaults:
    // no success, code 0.
    if (!answered)
        loop.exec();
    return answer;
}

QStringList ContentDemo::serverUrls(const QDomElement& canal) {
    const bool open = canal.attribute("id_tipo_canal") == QLatin1String("A");
    QStringList urls;
    for (QDomElement server = canal.firstChildElement("config").firstChildElement("servidor");
         !server.isNull(); server = server.nextSiblingElement("servidor")) {
        const QString url = server.attribute("url");
        urls.append(open ? url.left(url.size() - 4) + QStringLiteral("free") : url);
    }
    return urls;
}
