#include "tv/player/ServerBackOff.h"

void ServerBackOff::failed(qint64 nowMs) {
    m_currentMs = m_currentMs == 0 ? FIRST_MS : qMin(MAX_MS, 2 * m_currentMs);
    m_readyAtMs = nowMs + m_currentMs;
}

void ServerBackOff::succeeded() {
    m_currentMs = 0;
    m_readyAtMs = 0;
}
