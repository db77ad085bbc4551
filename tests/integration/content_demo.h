#pragma once

#include "DemoProcess.h"
#include "communication/BackendCall.h"

#include <QByteArray>
#include <QDomElement>
#include <QJsonObject>
#include <QNetworkReply>
#include <QProcess>
#include <QString>
#include <functional>

// merovantv-demo for the content servers' tests: started on a free loopback port with a media cache
// shared by every content test of the build (media are made once per build, not once per test), the
// client's backend calls pointed at it, and its admin routes and pieces fetched over real HTTP.
class ContentDemo {
public:
    explicit ContentDemo(const QStringList& extraArguments = {});
    ~ContentDemo();
    ContentDemo(const ContentDemo&) = delete;
    ContentDemo& operator=(const ContentDemo&) = delete;

    bool isRunning() const { return m_process.isRunning(); }
    QString error() const { return m_process.error(); }
    QString baseUrl() const { return m_process.baseUrl(); }
    qint64 residentKb() const { return m_process.residentKb(); }
    qint64 pid() const { return m_process.pid(); }

    // The folder the content tests share for the demo's data (its media cache).
    static QString sharedDataDir();

    struct Fetch {
        int status = 0; // 0 when no status line came
        QByteArray body;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        qint64 declaredLength = -1; // Content-Length
        int progressReports = 0;    // download progress reports with new bytes
        QByteArray location;        // a redirect's target
    };
    // A GET of url (absolute, or a path on the service), ended by transferTimeoutMs at the latest.
    static Fetch get(const QString& url, int transferTimeoutMs = 30000);
    Fetch path(const QString& path, int transferTimeoutMs = 30000) const {
        return get(baseUrl() + path, transferTimeoutMs);
    }
    Fetch post(const QString& path, const QByteArray& body) const;
    Fetch remove(const QString& path) const;

    // Admin routes: the run settings of the content servers and the faults.
    bool setContent(const QString& items) const;
    QJsonObject channel(int cd_canal) const;
    bool setFaults(const QString& items) const;
    bool clearFaults() const;

    // A backend operation made by the client's own call (Conteudo), waited for.
    struct Answer {
        bool success = false;
        QDomElement body;
        QString errorMessage;
        int errorCode = 0;
    };
    using Operation = std::function<BackendCall*(BackendCall::ResponseFn done, QObject* owner)>;
    Answer call(const Operation& operation) const;

    // The answer of a selectCanal: its channel record's servers (open channels' addresses already
    // ending in "free", as the client makes them).
    static QStringList serverUrls(const QDomElement& canal);

private:
    DemoProcess m_process;
};
