/*
 * Doubles the wait per request counted: from no wait, three requests give 100, 200, then 400 ms.
 */
#include "tv/player/ServerBackOff.h"

void ServerBackOff::failed(qint64 nowMs, int requests) {
    for (int i = 0; i < qBound(1, requests, 16); ++i)
        m_currentMs = m_currentMs == 0 ? m_firstMs : qMin(m_maxMs, 2 * m_currentMs);
    m_readyAtMs = nowMs + m_currentMs;
}

void ServerBackOff::succeeded() {
    m_currentMs = 0;
    m_readyAtMs = 0;
}
