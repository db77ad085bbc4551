/*
 * Runs merovantv-demo as a child process and drives it over HTTP. The constructor blocks until the
 * child prints its port, which every later URL of the object is built from; on failure the port
 * stays 0 and m_error holds the reason, so check isRunning() before sending anything. The admin
 * calls all go through request(), while the memory figures come from /proc by the child's pid.
 */
#include "DemoProcess.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <memory>

namespace {
// A first start on an empty shared data folder may take a while.
constexpr int START_WAIT_MS = 60000;
constexpr int REQUEST_WAIT_MS = 20000;
} // namespace

QString DemoProcess::program() {
    const QString dir = qEnvironmentVariable("MRV_BIN_DIR");
    return (dir.isEmpty() ? QStringLiteral(".") : dir) + QStringLiteral("/merovantv-demo");
}

// The port is passed as 0, and the real one is read back from the child's output.
DemoProcess::DemoProcess(const QString& faults, const QStringList& moreArguments, const QString& dataDir) {
    QStringList args{"--host", "127.0.0.1", "--port",
                     "0",      "--data",    dataDir.isEmpty() ? m_data.path() : dataDir};
    if (!faults.isEmpty())
        args << "--faults" << faults;
    args << moreArguments;
    // Keeps standard error out of the lines matched below and available for the error message.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(program(), args);
    if (!m_process.waitForStarted(START_WAIT_MS)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(program(), m_process.errorString());
        return;
    }
    const QRegularExpression ready(QStringLiteral("^listening on http://127\\.0\\.0\\.1:(\\d+)$"));
    // Counts anew after the start, so the constructor can block for up to twice START_WAIT_MS.
    QDeadlineTimer deadline(START_WAIT_MS);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        // Short waits let the loop notice an early exit or the deadline; canReadLine() keeps half
        // a line from being matched.
        if (!m_process.canReadLine())
            m_process.waitForReadyRead(200);
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            const QRegularExpressionMatch match = ready.match(line);
            if (match.hasMatch()) {
                m_port = match.captured(1).toInt();
                return;
            }
        }
    }
    m_error = QStringLiteral("merovantv-demo did not report its port: %1")
                  .arg(QString::fromUtf8(m_process.readAllStandardError()));
}

// Members go in reverse order, m_data before m_process, so the child must be stopped here, before
// its temporary folder is removed.
DemoProcess::~DemoProcess() {
    stop();
}

// Waits up to 5 seconds after the polite request and 5 more after the kill. Does nothing when the
// child is not running, so it can be called again.
void DemoProcess::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString DemoProcess::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

DemoProcess::Answer DemoProcess::request(const QByteArray& verb, const QString& path, const QByteArray& body,
                                         const QList<QPair<QByteArray, QByteArray>>& headers) {
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(baseUrl() + path)};
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = network.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Limits the whole exchange, even when bytes are still arriving.
    QTimer::singleShot(REQUEST_WAIT_MS, &loop, &QEventLoop::quit);
    // A quit() sent before exec() has no effect, so a reply that is already finished must not
    // enter the loop.
    if (!reply->isFinished())
        loop.exec();
    Answer answer;
    // Without response headers the attribute is unset and gives 0. A timeout after the headers
    // keeps the real status, with the body received so far.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.contentType = reply->rawHeader("Content-Type");
    reply->abort();
    delete reply;
    return answer;
}

DemoProcess::Opening DemoProcess::readOpening(const QByteArray& verb, const QString& url, qint64 size,
                                              const QByteArray& body,
                                              const QList<QPair<QByteArray, QByteArray>>& headers) {
    QNetworkAccessManager network;
    // The braces are needed: with parentheses this would declare a function.
    QNetworkRequest request{QUrl(url)};
    // Unlike the timer in request(), this one runs out only when no bytes move, so a steady
    // endless body is ended by size instead.
    request.setTransferTimeout(REQUEST_WAIT_MS);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // Declared after network so that it is destroyed first; otherwise network, its parent, would
    // delete it too.
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, verb, body));
    Opening opening;
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        // Reads only what is still missing: with size 10 and 8 bytes held, at most 2 more. A body
        // that ends sooner leaves fewer than size.
        opening.bytes += reply->read(size - opening.bytes.size());
        if (opening.bytes.size() >= size)
            loop.quit();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    opening.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    opening.declaredLength = length.isValid() ? length.toLongLong() : -1;
    reply->abort();
    return opening;
}

bool DemoProcess::setFaults(const QString& faultText) {
    return request("POST", QStringLiteral("/admin/faults"), faultText.toUtf8()).status == 200;
}

// A failed request or invalid JSON also gives an empty array, so empty does not prove that no call
// was made.
QJsonArray DemoProcess::calls() {
    return QJsonDocument::fromJson(request("GET", QStringLiteral("/admin/calls")).body)
        .object()
        .value("calls")
        .toArray();
}

QJsonObject DemoProcess::lastCall() {
    const QJsonArray all = calls();
    return all.isEmpty() ? QJsonObject() : all.last().toObject();
}

QStringList DemoProcess::closedCallCodes() {
    QStringList codes;
    const QJsonArray list = QJsonDocument::fromJson(request("GET", QStringLiteral("/admin/calls")).body)
                                .object()
                                .value("closedCallCodes")
                                .toArray();
    for (const QJsonValue& code : list)
        codes.append(code.toString());
    return codes;
}

void DemoProcess::clearCalls() {
    request("DELETE", QStringLiteral("/admin/calls"));
}

// A line such as "VmRSS:   5120 kB" gives 5120. The result is -1 when the key is absent or the
// file cannot be opened, as after the child has ended.
qint64 DemoProcess::statusKb(const QByteArray& key) const {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

bool DemoProcess::resetPeak() const {
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid()));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}
