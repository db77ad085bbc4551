#include "tv/player/HttpGetter.h"

#include "tv/player/NetworkHttpGetter.h"

#include <QUrl>

namespace {
HttpGetter* installed = nullptr;
}

HttpGetter& HttpGetter::instance() {
    if (installed)
        return *installed;
    // Made on first use, on the thread that runs all logic, and kept for the process's life.
    static NetworkHttpGetter* network = new NetworkHttpGetter;
    return *network;
}

bool HttpGetter::isFetchable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void HttpGetter::setInstance(HttpGetter* getter) {
    installed = getter;
}
