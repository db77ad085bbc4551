#pragma once

#include "tv/player/HttpReply.h"

// The reply to an address the getter does not ask for (not http or https): it fails as a connection
// that could not be made, on a later turn, as a real request would.
class RefusedHttpReply : public HttpReply {
    Q_OBJECT
public:
    explicit RefusedHttpReply(QObject* parent);

    void abort() override { m_aborted = true; }

private:
    bool m_aborted = false;
};
