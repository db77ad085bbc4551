#pragma once

#include <QtGlobal>

// The wait before a server that failed is asked again: by default 100 ms after the first failure,
// doubling with each further one up to 5 s, and none again after a success. It keeps a failing server
// from being hammered by every client at once (a refused port answers in microseconds).
class ServerBackOff {
public:
    static constexpr qint64 FIRST_MS = 100;
    static constexpr qint64 MAX_MS = 5000;

    // The waits of a server asked less often: firstMs after the first failure, doubling up to maxMs.
    explicit ServerBackOff(qint64 firstMs = FIRST_MS, qint64 maxMs = MAX_MS)
        : m_firstMs(firstMs), m_maxMs(maxMs) {}

    // A request to the server failed at nowMs: it may be asked again only after the wait. A request that
    // cost the server several network requests (redirects followed) counts as that many failures.
    void failed(qint64 nowMs, int requests = 1);
    // A request to the server succeeded: no wait any more.
    void succeeded();

    // Whether the server may be asked at nowMs.
    bool allows(qint64 nowMs) const { return nowMs >= m_readyAtMs; }
    // Milliseconds from nowMs until the server may be asked (0 when it may now).
    qint64 waitMs(qint64 nowMs) const { return qMax<qint64>(0, m_readyAtMs - nowMs); }
    // The wait that the last failure set; 0 after a success.
    qint64 currentMs() const { return m_currentMs; }
    bool failing() const { return m_currentMs > 0; }

private:
    qint64 m_firstMs;
    qint64 m_maxMs;
    qint64 m_currentMs = 0;
    qint64 m_readyAtMs = 0;
};
