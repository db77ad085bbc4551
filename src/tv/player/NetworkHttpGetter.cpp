/*
 * Turns a request into a reply object; an address that isFetchable rejects also gets one, so
 * callers handle both cases through the same signals.
 */
#include "tv/player/NetworkHttpGetter.h"

#include "tv/player/NetworkHttpReply.h"
#include "tv/player/RefusedHttpReply.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

NetworkHttpGetter::NetworkHttpGetter() : m_network(new QNetworkAccessManager) {}

NetworkHttpGetter::~NetworkHttpGetter() {
    delete m_network;
}

HttpReply* NetworkHttpGetter::get(const QUrl& url, qint64 maxBodyBytes, QObject* parent) {
    if (!isFetchable(url))
        return new RefusedHttpReply(parent);
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(MAX_REDIRECTS);
    // Live pieces change from one request to the next: never answer from a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The cap is no setting of the request: NetworkHttpReply applies it as bytes arrive.
    return new NetworkHttpReply(m_network->get(request), maxBodyBytes, parent);
}
