#include "tv/player/HttpGetter.h"

#include "tv/player/NetworkHttpGetter.h"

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

void HttpGetter::setInstance(HttpGetter* getter) {
    installed = getter;
}
