#pragma once

#include "tv/player/HttpGetter.h"

#include <QMap>
#include <QString>

// The installed piece getter with a count of the requests made to each content server (the address
// up to the server's first path segment), for the viewing report: a failing server must not be asked
// again and again.
class CountingHttpGetter : public HttpGetter {
public:
    explicit CountingHttpGetter(HttpGetter& inner) : m_inner(inner) {}

    HttpReply* get(const QUrl& url, qint64 maxBodyBytes, QObject* parent) override;

    const QMap<QString, qint64>& requestsByServer() const { return m_requests; }
    qint64 requests() const;

private:
    static QString serverOf(const QUrl& url);

    HttpGetter& m_inner;
    QMap<QString, qint64> m_requests;
};
