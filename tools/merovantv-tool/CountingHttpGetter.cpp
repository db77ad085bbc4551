/*
 * Adds one to the count of the request's server, then passes the request unchanged to the wrapped
 * getter and returns its reply.
 */
#include "CountingHttpGetter.h"

#include <QUrl>

HttpReply* CountingHttpGetter::get(const QUrl& url, qint64 maxBodyBytes, QObject* parent) {
    ++m_requests[serverOf(url)];
    return m_inner.get(url, maxBodyBytes, parent);
}

qint64 CountingHttpGetter::requests() const {
    qint64 all = 0;
    for (const qint64 count : m_requests)
        all += count;
    return all;
}

// For the path "/srv1/a/b" the search from index 1 finds the slash at 5 and keeps "/srv1"; a path
// without a second slash is kept whole.
QString CountingHttpGetter::serverOf(const QUrl& url) {
    const QString path = url.path();
    const qsizetype end = path.indexOf(QLatin1Char('/'), 1);
    return url.scheme() + QStringLiteral("://") + url.authority() + (end < 0 ? path : path.left(end));
}
