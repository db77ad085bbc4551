#pragma once

#include <QByteArray>
#include <QStringList>
#include <optional>

// The arguments a second launch hands to the running client over the local socket: "MRVI", the number
// of arguments and each argument's UTF-8 length (32-bit, big-endian), each argument's bytes. Bounded,
// so that a peer can never make the client hold more than kMaxBytes.
class InvocationMessage {
public:
    static constexpr qsizetype kMaxBytes = 1024 * 1024;
    static constexpr quint32 kMaxArguments = 4096;
    // The one byte the client answers once it has taken the invocation.
    static constexpr char kAccepted = 'K';

    enum class State { Complete, Incomplete, Invalid };

    // The message for arguments; empty when they do not fit in kMaxBytes.
    static QByteArray encode(const QStringList& arguments);
    // Reads a message from the bytes received so far: Complete fills arguments; Incomplete wants more
    // bytes; Invalid is anything else (wrong magic, numbers out of bounds, bytes after the end).
    static State decode(const QByteArray& bytes, QStringList* arguments);
};
