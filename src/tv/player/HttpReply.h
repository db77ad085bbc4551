#pragma once

#include <QByteArray>
#include <QObject>

// How one GET ended. A connection that could not be made (refused, reset before any answer, a name
// that does not resolve) is told apart from a request that failed after the server answered, because
// the players move to another server only for the first. A body past the caller's cap is TooLarge:
// the transfer was aborted there and the body is empty.
struct HttpResult {
    enum class Outcome { Completed, ConnectionFailed, Failed, TooLarge };
    Outcome outcome = Outcome::Failed;
    int status = -1; // the HTTP status; -1 when the client reports none
    QByteArray body;
    int redirects = 0; // redirects followed before the end: each cost the server a request
};

// One GET in flight. It reports progress while the body arrives and finishes exactly once, unless it
// is aborted first: an aborted request says nothing more.
class HttpReply : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HttpReply() override = default;

    virtual void abort() = 0;

signals:
    void progress(qint64 loaded, qint64 total);
    void finished(const HttpResult& result);
};
