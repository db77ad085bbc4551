#pragma once

#include "content/LivePieceNameReader.h"
#include "tv/player/HttpGetter.h"
#include "tv/player/HttpReply.h"

#include <QList>
#include <QPointer>

// An HttpGetter whose requests the test answers itself: each GET waits in `requests` until the test
// finishes it (status and body, a failed connection, a progress report) or the downloader aborts it.
class ScriptedReply : public HttpReply {
    Q_OBJECT
public:
    ScriptedReply(const QUrl& url, qint64 maxBodyBytes, QObject* parent, QList<QUrl>* abortLog = nullptr)
        : HttpReply(parent), url(url), maxBodyBytes(maxBodyBytes), m_abortLog(abortLog) {}

    void abort() override {
        aborted = true;
        if (m_abortLog)
            m_abortLog->append(url);
    }

    void answer(int status, const QByteArray& body = {}) {
        done = true;
        emit finished(HttpResult{HttpResult::Outcome::Completed, status, body});
    }
    void failConnection() {
        done = true;
        emit finished(HttpResult{HttpResult::Outcome::ConnectionFailed, -1, {}});
    }
    // The getter gave up after following `redirects` redirects (a redirect loop).
    void failRedirected(int redirects) {
        done = true;
        HttpResult result{HttpResult::Outcome::Failed, 302, {}};
        result.redirects = redirects;
        emit finished(result);
    }
    void failAfterHeaders() {
        done = true;
        emit finished(HttpResult{HttpResult::Outcome::Failed, 200, QByteArray("half")});
    }
    // The body passed the cap: what the network getter answers then.
    void failTooLarge() {
        done = true;
        emit finished(HttpResult{HttpResult::Outcome::TooLarge, 200, {}});
    }
    void report(qint64 loaded, qint64 total) { emit progress(loaded, total); }
    // The live piece the request asks for (-1 when the name is none).
    qint32 livePiece() const {
        QString name = url.path().section(QLatin1Char('/'), -1);
        name.chop(4);
        const auto address = LivePieceNameReader::read(name);
        return address ? address->piece : -1;
    }

    const QUrl url;
    const qint64 maxBodyBytes; // the cap the downloader asked for
    bool aborted = false;
    bool done = false;

private:
    QList<QUrl>* m_abortLog;
};

class ScriptedHttpGetter : public HttpGetter {
public:
    HttpReply* get(const QUrl& url, qint64 maxBodyBytes, QObject* parent) override {
        auto* reply = new ScriptedReply(url, maxBodyBytes, parent, &aborted);
        requests.append(reply);
        return reply;
    }

    // Requests neither answered nor aborted, oldest first.
    QList<ScriptedReply*> open() const {
        QList<ScriptedReply*> waiting;
        for (const QPointer<ScriptedReply>& reply : requests)
            if (reply && !reply->aborted && !reply->done)
                waiting.append(reply);
        return waiting;
    }
    ScriptedReply* last() const { return requests.isEmpty() ? nullptr : requests.last().data(); }

    QList<QPointer<ScriptedReply>> requests;
    // The addresses of the requests aborted, in order (kept after their replies are gone).
    QList<QUrl> aborted;
};
