#pragma once

#include "platform/video/DecodedItem.h"
#include "platform/video/DecoderCommand.h"

#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

// The hand-off between the GUI thread and one decode worker: commands go in (without bound: this is
// the compressed buffer), decoded items come out (a few at most: the worker waits for room).
class DecodeChannel {
public:
    explicit DecodeChannel(int outputCapacity);

    // --- GUI side
    void push(DecoderCommand command);
    // Drops every command and item not yet used and starts a new generation.
    void flush(quint32 generation);
    // Drops the queued samples before the last key frame whose time lies in (after, target] and
    // answers that time; nothing when no such key frame is still queued.
    std::optional<qint64> dropToKeyFrame(qint64 after, qint64 target);
    // Drops the queued samples that start before pts.
    void dropBefore(qint64 pts);
    std::optional<DecodedItem> peek() const;
    void pop();
    // Waits until the worker has done all it can with what it was given: nothing left to do, or no
    // room left for its output.
    void waitSettled();
    QString failure() const;
    void close();

    // --- worker side
    // Waits for the next command; false once the channel is closed.
    bool take(DecoderCommand& command);
    // Waits for room and adds an item; false once the channel is closed.
    bool put(DecodedItem item);
    void fail(const QString& text);

private:
    bool settled() const;
    bool isFull() const { return m_outputCount >= m_capacity; }

    const int m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_commandReady;
    std::condition_variable m_roomReady;
    std::condition_variable m_settled;
    std::deque<DecoderCommand> m_commands;
    std::deque<DecodedItem> m_output;
    int m_outputCount = 0; // pictures and sound blocks in m_output (markers take no room)
    bool m_busy = false;
    bool m_waitingForRoom = false;
    bool m_closed = false;
    QString m_failure;
};
