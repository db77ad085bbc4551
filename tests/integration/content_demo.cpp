#include "content_demo.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTimer>
#include <memory>

namespace {
// The first start of a build makes the media; later starts find them cached.
constexpr int START_WAIT_MS = 60000;

QString binDir() {
    const QString dir = qEnvironmentVariable("MRV_BIN_DIR");
    return dir.isEmpty() ? QStringLiteral(".") : dir;
}

ContentDemo::Fetch send(QNetworkRequest request, const QByteArray& verb, const QByteArray& body,
                        int transferTimeoutMs) {
    QNetworkAccessManager network;
    request.setTransferTimeout(transferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, verb, body));
    ContentDemo::Fetch fetch;
    qint64 seen = 0;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, [&](qint64 received, qint64) {
        if (received > seen)
            ++fetch.progressReports;
        seen = qMax(seen, received);
    });
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    fetch.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    fetch.body = reply->isOpen() ? reply->readAll() : QByteArray();
    fetch.error = reply->error();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    fetch.declaredLength = length.isValid() ? length.toLongLong() : -1;
    return fetch;
}
} // namespace

QString ContentDemo::sharedDataDir() {
    return QDir(binDir() + QStringLiteral("/../content-test-data")).absolutePath();
}

ContentDemo::ContentDemo(const QStringList& extraArguments) {
    QStringList arguments{"--host", "127.0.0.1", "--port", "0", "--data", sharedDataDir()};
    arguments += extraArguments;
    m_process.start(binDir() + QStringLiteral("/merovantv-demo"), arguments);
    if (!m_process.waitForStarted(START_WAIT_MS)) {
        m_error = m_process.errorString();
        return;
    }
    const QRegularExpression ready(QStringLiteral("^listening on http://127\\.0\\.0\\.1:(\\d+)$"));
    QDeadlineTimer deadline(START_WAIT_MS);
    while (m_port == 0 && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (!m_process.canReadLine())
            m_process.waitForReadyRead(200);
        while (m_port == 0 && m_process.canReadLine())
            if (const auto match = ready.match(QString::fromUtf8(m_process.readLine()).trimmed());
                match.hasMatch())
                m_port = match.captured(1).toInt();
    }
    if (m_port == 0) {
        m_error = QStringLiteral("no port reported: ") + QString::fromUtf8(m_process.readAllStandardError());
        return;
    }
    BackendCall::url = baseUrl() + QStringLiteral("/sistema/backend");
    BackendCall::subPackage = QStringLiteral("mobile");
}

ContentDemo::~ContentDemo() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Idle keep-alive connections would hold the service's workers until they time out.
    BackendCall::network()->clearConnectionCache();
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString ContentDemo::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

qint64 ContentDemo::residentKb() const {
    QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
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
