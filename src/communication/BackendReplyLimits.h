#pragma once

#include <QtGlobal>

// How much of a backend reply the client is willing to take. Far above anything the service sends, low
// enough that a hostile or broken reply can neither exhaust memory nor hold the one thread past the
// call's time-out. A reply past any of them is a reply that cannot be interpreted.
struct BackendReplyLimits {
    // Bytes read from the wire for one try (compressed in the binary format).
    static constexpr qint64 maxReplyBytes = qint64(16) * 1024 * 1024;
    // Bytes the binary format's reply may inflate to.
    static constexpr qint64 maxInflatedBytes = qint64(64) * 1024 * 1024;
    // Levels of nested elements, the root being level 1.
    static constexpr int maxElementDepth = 256;
    // Elements in one reply, the root included. The tree takes some 2 KiB for each element with
    // attributes, and a record made of it as much again, so this keeps the largest accepted list of
    // producers well inside a phone's memory.
    static constexpr qint64 maxElements = 20000;
    // Attributes of one element (the parser's cost grows with their square), and in one reply.
    static constexpr qint64 maxAttributesPerElement = 1024;
    static constexpr qint64 maxAttributes = 200000;
    // Bytes of an uninterpretable reply quoted in the error's extra information.
    static constexpr qint64 maxQuotedBytes = 64 * 1024;
};
