#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// merovantv-demo started by a test on a free loopback port (from MRV_BIN_DIR), with its own data folder
// (or the one given, such as a media cache shared by several tests), stopped when the object goes. Its admin
// route switches faults and shows the calls it has seen.
class DemoProcess {
public:
    explicit DemoProcess(const QString& faults = {}, const QStringList& moreArguments = {},
                         const QString& dataDir = {});
    ~DemoProcess();

    bool isRunning() const { return m_port > 0 && m_process.state() == QProcess::Running; }
    QString error() const { return m_error; }
    int port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    QString baseUrl() const;
    QString backendUrl() const { return baseUrl() + QStringLiteral("/sistema/backend"); }

    // Admin route (blocking requests on a private event loop).
    bool setFaults(const QString& faultText);
    bool clearFaults() { return setFaults(QString()); }
    QJsonArray calls();
    QJsonObject lastCall();
    QStringList closedCallCodes();
    void clearCalls();

    // A blocking HTTP request to the service: status code and body (status 0 on a transport error).
    struct Answer {
        int status = 0;
        QByteArray body;
        QByteArray contentType;
    };
    Answer request(const QByteArray& verb, const QString& path, const QByteArray& body = {},
                   const QList<QPair<QByteArray, QByteArray>>& headers = {});
    // The opening `size` bytes of the answer to a request of url whose body may never end, with its
    // status and declared length (-1 without one); the request is aborted then.
    struct Opening {
        int status = 0;
        qint64 declaredLength = -1;
        QByteArray bytes;
    };
    static Opening readOpening(const QByteArray& verb, const QString& url, qint64 size,
                               const QByteArray& body = {},
                               const QList<QPair<QByteArray, QByteArray>>& headers = {});

    // The path of merovantv-demo (MRV_BIN_DIR).
    static QString program();
    // The service's resident memory in kilobytes (from /proc), now and at its peak; resetPeak starts
    // the peak afresh from the resident memory now.
    qint64 residentKb() const { return statusKb("VmRSS"); }
    qint64 peakResidentKb() const { return statusKb("VmHWM"); }
    bool resetPeak() const;
    void stop();

private:
    qint64 statusKb(const QByteArray& key) const;

    QProcess m_process;
    QTemporaryDir m_data;
    int m_port = 0;
    QString m_error;
};
