#include "CallLog.h"

#include <QJsonObject>

void CallLog::record(const Call& call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(call);
    while (m_calls.size() > MAX_CALLS)
        m_calls.pop_front();
    for (const QString& code : call.closedCallCodes) {
        if (code.isEmpty() || m_closedIndex.contains(code))
            continue;
        m_closed.push_back(code);
        m_closedIndex.insert(code, 1);
        while (m_closed.size() > MAX_CLOSED) {
            m_closedIndex.remove(m_closed.front());
            m_closed.pop_front();
        }
    }
}

QJsonArray CallLog::calls() const {
    std::lock_guard lock(m_mutex);
    QJsonArray list;
    for (const Call& call : m_calls) {
        QJsonArray fields;
        for (const auto& [name, value] : call.fields)
            fields.append(QJsonArray{name, value});
        list.append(QJsonObject{{"format", call.format},
                                {"class", call.targetClass},
                                {"action", call.action},
                                {"timeout", call.timeout},
                                {"callCode", call.callCode},
                                {"closedCallCodes", QJsonArray::fromStringList(call.closedCallCodes)},
                                {"fields", fields}});
    }
    return list;
}

QStringList CallLog::closedCodes() const {
    std::lock_guard lock(m_mutex);
    return QStringList(m_closed.begin(), m_closed.end());
}

void CallLog::clear() {
    std::lock_guard lock(m_mutex);
    m_calls.clear();
    m_closed.clear();
    m_closedIndex.clear();
}
