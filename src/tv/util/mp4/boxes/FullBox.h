#pragma once

#include "tv/util/mp4/boxes/Box.h"

// A box that starts with a version byte and 24 bits of flags; `parseBox` reads the rest, and
// whatever it leaves unread is stepped over.
class FullBox : public Box {
public:
    using Box::Box;

    quint8 version() const { return m_version; }
    quint32 flags() const { return m_flags; }

    void parse(ByteBuffer& buffer) override;

protected:
    virtual void parseBox(ByteBuffer& buffer);
    // Steps over the creation and modification times: 32 bits each in version 0, 64 in version 1;
    // any other version fails with `unknownVersion`.
    void skipTimes(ByteBuffer& buffer, const char* unknownVersion) const;

private:
    quint8 m_version = 0;
    quint32 m_flags = 0;
};
