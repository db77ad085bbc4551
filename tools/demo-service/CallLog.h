#pragma once

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <mutex>

// What the backend has seen, for the people and tests that check a client: the last calls (format,
// class, action, time-out, call code, reported closed codes, fields) and the closed call codes clients
// have reported. Both are bounded, so the memory stays flat however many calls come.
class CallLog {
public:
    static constexpr std::size_t MAX_CALLS = 100;
    static constexpr std::size_t MAX_CLOSED = 4096;

    struct Call {
        int format = 1;
        QString targetClass, action, timeout, callCode;
        QStringList closedCallCodes;
        QList<QPair<QString, QString>> fields; // as sent, marker included
    };

    void record(const Call& call);
    // The last calls, oldest first, and the registry of closed codes.
    QJsonArray calls() const;
    QStringList closedCodes() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::deque<Call> m_calls;
    std::deque<QString> m_closed;
    QHash<QString, int> m_closedIndex;
};
