/*
 * Passes commands to a decode thread and its items back through two queues under one mutex. take
 * and put block the worker on an empty command queue or a full output; push, pop, flush and close
 * wake it. waitSettled blocks the other way, until the worker can do no more for now. Once
 * m_closed is set it stays set, and it ends every wait.
 */
#include "platform/video/DecodeChannel.h"

#include <algorithm>

namespace {
// A Drained marker takes no room, so it goes in even while the output is full.
bool takesRoom(const DecodedItem& item) {
    return item.kind != DecodedItem::Kind::Drained;
}
bool isSample(const DecoderCommand& command) {
    return command.kind == DecoderCommand::Kind::Decode;
}
} // namespace

// With a capacity below 1, isFull would hold for an empty output and put would wait for room that
// no pop can make.
DecodeChannel::DecodeChannel(int outputCapacity) : m_capacity(qMax(1, outputCapacity)) {}

void DecodeChannel::push(DecoderCommand command) {
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    m_commands.push_back(std::move(command));
    m_commandReady.notify_one();
}

void DecodeChannel::flush(quint32 generation) {
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    // A configuration the decoder has not taken yet holds for what comes after the flush too: a seek
    // right after a stream's header must not leave its decoder without one.
    std::deque<DecoderCommand> configurations;
    for (DecoderCommand& queued : m_commands)
        if (queued.kind == DecoderCommand::Kind::Configure)
            configurations.push_back(std::move(queued));
    // Older Flush and Drain commands go as well. The new Flush is queued first, so the
    // configurations kept are opened under the new generation. An item whose put is still waiting
    // can go in after this clearing; its old generation tells it apart.
    m_commands.clear();
    m_output.clear();
    m_outputCount = 0;
    DecoderCommand command;
    command.kind = DecoderCommand::Kind::Flush;
    command.generation = generation;
    m_commands.push_back(std::move(command));
    for (DecoderCommand& configuration : configurations)
        m_commands.push_back(std::move(configuration));
    m_commandReady.notify_one();
    m_roomReady.notify_one();
}

std::optional<qint64> DecodeChannel::dropToKeyFrame(qint64 after, qint64 target) {
    std::lock_guard lock(m_mutex);
    auto key = m_commands.end();
    for (auto it = m_commands.begin(); it != m_commands.end(); ++it)
        if (isSample(*it) && it->unit.key && it->unit.pts > after && it->unit.pts <= target)
            key = it;
    if (key == m_commands.end())
        return std::nullopt;
    // Read now, since the erase below invalidates the iterator. With key frames queued at 0, 2000
    // and 4000, after 0 and target 3000 pick 2000; everything queued from there on stays.
    const qint64 keyPts = key->unit.pts;
    // Configurations and markers before the key frame still count; only samples go.
    const auto keptEnd = std::remove_if(m_commands.begin(), key, isSample);
    m_commands.erase(keptEnd, key);
    return keyPts;
}

void DecodeChannel::dropBefore(qint64 pts) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_commands, [pts](const DecoderCommand& c) { return isSample(c) && c.unit.pts < pts; });
}

std::optional<DecodedItem> DecodeChannel::peek() const {
    std::lock_guard lock(m_mutex);
    if (m_output.empty())
        return std::nullopt;
    return m_output.front();
}

void DecodeChannel::pop() {
    std::lock_guard lock(m_mutex);
    if (m_output.empty())
        return;
    if (takesRoom(m_output.front()))
        --m_outputCount;
    m_output.pop_front();
    m_roomReady.notify_one();
}

bool DecodeChannel::settled() const {
    // A worker that waited for room is settled only while the room is still taken: once the GUI made
    // room, it has to run again first.
    return m_closed || (m_commands.empty() && !m_busy) || (m_waitingForRoom && isFull());
}

void DecodeChannel::waitSettled() {
    std::unique_lock lock(m_mutex);
    m_settled.wait(lock, [this] { return settled(); });
}

QString DecodeChannel::failure() const {
    std::lock_guard lock(m_mutex);
    return m_failure;
}

void DecodeChannel::close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_commands.clear();
    m_output.clear();
    m_outputCount = 0;
    m_commandReady.notify_all();
    m_roomReady.notify_all();
    m_settled.notify_all();
}

bool DecodeChannel::take(DecoderCommand& command) {
    std::unique_lock lock(m_mutex);
    // Coming back to an empty queue is what ends the last command: m_busy stays set until then, so
    // waitSettled does not return while its frames are still being decoded, unless the output is
    // full.
    if (m_commands.empty()) {
        m_busy = false;
        m_settled.notify_all();
        m_commandReady.wait(lock, [this] { return m_closed || !m_commands.empty(); });
    }
    if (m_closed)
        return false;
    command = std::move(m_commands.front());
    m_commands.pop_front();
    m_busy = true;
    return true;
}

bool DecodeChannel::put(DecodedItem item) {
    std::unique_lock lock(m_mutex);
    if (takesRoom(item) && isFull()) {
        m_waitingForRoom = true;
        m_settled.notify_all();
        m_roomReady.wait(lock, [this] { return m_closed || !isFull(); });
        m_waitingForRoom = false;
    }
    if (m_closed)
        return false;
    if (takesRoom(item))
        ++m_outputCount;
    m_output.push_back(std::move(item));
    return true;
}

void DecodeChannel::fail(const QString& text) {
    std::lock_guard lock(m_mutex);
    // Only the first text is kept, and nothing clears it, so it lasts as long as the channel.
    if (m_failure.isEmpty())
        m_failure = text;
}
