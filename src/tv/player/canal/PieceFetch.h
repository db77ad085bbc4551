#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <functional>

class HttpGetter;
class HttpReply;
class Timer;
struct HttpResult;

// One GET of a live piece under a deadline and a body cap (`downloadPiece` without the unwrapping): the
// deadline is extended once when most of the body is in and little time is left; when it passes the
// request is aborted, and so is a body that passes the cap. Answers exactly once, then deletes itself.
class PieceFetch : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Body,             // HTTP 200 (or no status): the body
        NotYet,           // 503: the server has no such piece yet
        DeadlinePassed,   // aborted at its deadline
        ConnectionFailed, // the server could not be reached
        TooLarge,         // the body passed the cap: the transfer was aborted there
        Other,            // any other status or failure
    };
    struct Answer {
        Outcome outcome = Outcome::Other;
        QByteArray body;
        qint64 elapsedMs = 0; // from the request to its end
    };
    using Done = std::function<void(const Answer&)>;

    // The remaining time below which, with this share of the body in, the deadline is extended once by
    // the same share of the deadline.
    static constexpr double EXTEND_WHEN_LEFT = 0.3;
    static constexpr double EXTEND_WHEN_LOADED = 0.7;

    PieceFetch(HttpGetter& http, const QUrl& url, qint64 deadlineMs, qint64 maxBodyBytes, Done done,
               QObject* parent);

    // Aborts the request without an answer: its piece has been asked elsewhere.
    void cancel();

private:
    void onProgress(qint64 loaded, qint64 total);
    void onDeadline();
    void onFinished(const HttpResult& result);
    void answer(Outcome outcome, QByteArray body = {});

    HttpReply* m_reply;
    Timer* m_deadline;
    qint64 m_startMs;
    qint64 m_deadlineMs;
    bool m_extended = false;
    Done m_done;
};
