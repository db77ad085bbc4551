/*
 * Packs a launch's arguments into one bounded message and reads it back from a byte stream that
 * may arrive in pieces. decode keeps nothing between calls: it starts again from the first byte,
 * so the caller passes all bytes received so far. Both directions apply the same limits.
 */
#include "InvocationMessage.h"

#include <QtEndian>

namespace {
constexpr char MAGIC[] = {'M', 'R', 'V', 'I'};
constexpr qsizetype MAGIC_SIZE = sizeof(MAGIC);

void appendNumber(QByteArray& out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// The 32-bit number at offset, when the bytes hold it.
std::optional<quint32> numberAt(const QByteArray& bytes, qsizetype offset) {
    // With 2 bytes and offset 4 the difference is -2, which also counts as too few.
    if (bytes.size() - offset < 4)
        return std::nullopt;
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}
} // namespace

QByteArray InvocationMessage::encode(const QStringList& arguments) {
    if (quint32(arguments.size()) > kMaxArguments)
        return {};
    QByteArray out(MAGIC, MAGIC_SIZE);
    // An empty list still gives 8 bytes, so an empty result always means failure.
    appendNumber(out, quint32(arguments.size()));
    for (const QString& argument : arguments) {
        const QByteArray utf8 = argument.toUtf8();
        if (out.size() + 4 + utf8.size() > kMaxBytes)
            return {};
        appendNumber(out, quint32(utf8.size()));
        out.append(utf8);
    }
    return out;
}

InvocationMessage::State InvocationMessage::decode(const QByteArray& bytes, QStringList* arguments) {
    if (bytes.size() > kMaxBytes)
        return State::Invalid;
    // Compares as much of the magic as has come: "MR" waits for more, "MX" is refused at once.
    const QByteArray head = bytes.left(MAGIC_SIZE);
    if (head != QByteArray(MAGIC, MAGIC_SIZE).left(head.size()))
        return State::Invalid;
    const std::optional<quint32> count = numberAt(bytes, MAGIC_SIZE);
    if (!count)
        return State::Incomplete;
    if (*count > kMaxArguments)
        return State::Invalid;
    // Collected apart, so the caller's list stays untouched unless the message is complete.
    QStringList read;
    qsizetype offset = MAGIC_SIZE + 4;
    for (quint32 i = 0; i < *count; ++i) {
        const std::optional<quint32> length = numberAt(bytes, offset);
        if (!length)
            return State::Incomplete;
        offset += 4;
        // offset is at most bytes.size() here, so the difference cannot be negative before the
        // cast. An impossible length is refused now rather than waited for.
        if (*length > quint32(kMaxBytes - offset))
            return State::Invalid;
        if (bytes.size() - offset < qsizetype(*length))
            return State::Incomplete;
        read.append(QString::fromUtf8(bytes.constData() + offset, qsizetype(*length)));
        offset += qsizetype(*length);
    }
    if (offset != bytes.size())
        return State::Invalid;
    *arguments = read;
    return State::Complete;
}
