/*
 * Emits from a zero-delay call, so the caller can connect first or still abort.
 */
#include "tv/player/RefusedHttpReply.h"

#include "platform/time/TimeSource.h"

RefusedHttpReply::RefusedHttpReply(QObject* parent) : HttpReply(parent) {
    TimeSource::instance().callLater(this, 0, [this] {
        if (!m_aborted)
            emit finished(HttpResult{HttpResult::Outcome::ConnectionFailed, -1, {}});
    });
}
