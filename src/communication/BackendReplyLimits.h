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
    // The heap that reading a reply into a tree costs, estimated from what the scan sees before any
    // tree is built (Qt 6.4's QDomDocument, measured by bench_catalogue_memory and rounded up): every
    // node; an element's attribute table, once it has an attribute; every attribute; and for every byte
    // of text the bytes handed to the parser, their UTF-16 copy and the tree's own copy.
    static constexpr qint64 treeBytesPerNode = 320;
    static constexpr qint64 treeBytesPerAttributeTable = 2048;
    static constexpr qint64 treeBytesPerAttribute = 512;
    static constexpr qint64 treeBytesPerTextByte = 5;
    // The estimate one reply may reach. The client may grow by at most 200 MB less its own 70 MB for a
    // reply: the tree and, while the tree is still there, its text and the records made of it, which
    // together cost the client about as much again as the estimate gives the tree (it overstates the
    // tree by a quarter). A two-hour medium in six formats (21 621 elements) is estimated at 98 MiB.
    static constexpr qint64 maxTreeBytes = qint64(112) * 1024 * 1024;
    // Elements in one reply, the root included: besides the tree, each may become a record (about 2 KB
    // each, less for an item with few attributes), which the estimate does not count.
    static constexpr qint64 maxElements = 100000;
    // Attributes of one element (the parser's cost grows with their square), and in one reply.
    static constexpr qint64 maxAttributesPerElement = 1024;
    static constexpr qint64 maxAttributes = 200000;
    // Bytes of an uninterpretable reply quoted in the error's extra information.
    static constexpr qint64 maxQuotedBytes = 64 * 1024;
};
