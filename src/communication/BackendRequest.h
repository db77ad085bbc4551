#pragma once

#include "communication/events/BackendResponse.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QStringList>

class BackendCall;
class QNetworkReply;
class Timer;

// One send of a BackendCall: the encoded request, its tries and their time-outs, and the reply read
// into the one response. Owned by its call, so that destroying the call aborts the request.
class BackendRequest : public QObject {
    Q_OBJECT
public:
    struct Encoded {
        QNetworkRequest request;
        QByteArray body;
    };

    BackendRequest(BackendCall* call, Encoded encoded, QString callCode, QStringList reportedCodes,
                   int dataFormat, int timeoutSeconds, int tries);
    ~BackendRequest() override;

    void startTry();

    QString callCode() const { return m_callCode; }
    QStringList reportedCodes() const { return m_reportedCodes; }

private:
    static void capReadBuffer(QNetworkReply* reply);
    void timeout_run();
    void reply_readyRead();
    void reply_finished();
    bool takeBody(QNetworkReply* reply);
    void uninterpretable();
    void stopTry();
    void communicationFailure(const ErrorPtr& error);
    void transferFailed(const QString& reason);
    bool isCutShort(QNetworkReply* reply) const;
    bool triesLeft() const;
    void finish(const BackendResponsePtr& response);

    BackendCall* m_call;
    Encoded m_encoded;
    QString m_callCode;
    QStringList m_reportedCodes;
    int m_dataFormat;
    int m_timeoutMs;
    int m_tries;
    int m_tryCount = 0;
    QString m_extraInfo;
    QByteArray m_body;               // of the try in flight
    QPointer<QNetworkReply> m_reply; // the try in flight
    bool m_delivering = false;
    Timer* m_timer;
};
