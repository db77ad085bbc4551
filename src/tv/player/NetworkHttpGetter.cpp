#include "tv/player/NetworkHttpGetter.h"

#include "tv/player/NetworkHttpReply.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

NetworkHttpGetter::NetworkHttpGetter() : m_network(new QNetworkAccessManager) {}

NetworkHttpGetter::~NetworkHttpGetter() {
    delete m_network;
}

HttpReply* NetworkHttpGetter::get(const QUrl& url, QObject* parent) {
    QNetworkRequest request(url);
    // Live pieces change from one request to the next: never answer from a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return new NetworkHttpReply(m_network->get(request), parent);
}
