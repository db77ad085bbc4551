/*
 * Keeps a bounded record of backend calls behind one mutex. record() stores the trimmed copy that
 * kept() makes, adds its size to a running total and drops the oldest calls until the limits hold;
 * it then hands the closed codes, as they came and not as trimmed, to a separate registry without
 * repeats. The private helpers take no lock themselves, because the mutex is not recursive and
 * record() already holds it.
 */
#include "CallLog.h"

#include <QJsonObject>

namespace {
// The fields whose values are secrets of a user: the password digest and the temporary access code.
bool isSecret(const QString& name) {
    return name == QLatin1String("senha") || name == QLatin1String("senha_acesso_temporario");
}

qsizetype charsOfAll(const QStringList& texts) {
    qsizetype chars = 0;
    for (const QString& text : texts)
        chars += text.size();
    return chars;
}
} // namespace

QString CallLog::cut(const QString& text) {
    if (text.size() <= MAX_TEXT)
        return text;
    // The note comes on top of MAX_TEXT: a text of 3000 characters keeps its first 1024 and ends
    // with "…[cut: 3000 characters]".
    return text.left(MAX_TEXT) + QStringLiteral("…[cut: %1 characters]").arg(text.size());
}

void CallLog::setShowSecrets(bool show) {
    std::lock_guard lock(m_mutex);
    m_showSecrets = show;
}

CallLog::Call CallLog::kept(const Call& call) const {
    Call copy;
    copy.format = call.format;
    copy.targetClass = cut(call.targetClass);
    copy.action = cut(call.action);
    copy.timeout = cut(call.timeout);
    copy.callCode = cut(call.callCode);
    for (const QString& code : call.closedCallCodes.mid(0, MAX_FIELDS))
        copy.closedCallCodes.append(cut(code));
    for (const auto& [name, value] : call.fields.mid(0, MAX_FIELDS)) {
        // Hiding happens when the call is recorded, so a later setShowSecrets(true) does not bring
        // back values already replaced. An empty secret stays empty, which shows that the field
        // came without a value.
        const bool hide = !m_showSecrets && isSecret(name) && !value.isEmpty();
        copy.fields.append({cut(name), hide ? HIDDEN : cut(value)});
    }
    if (call.fields.size() > MAX_FIELDS)
        copy.fields.append(
            {QStringLiteral("…"), QStringLiteral("%1 more fields").arg(call.fields.size() - MAX_FIELDS)});
    return copy;
}

qsizetype CallLog::charsOf(const Call& call) {
    qsizetype chars = call.targetClass.size() + call.action.size() + call.timeout.size() +
                      call.callCode.size() + charsOfAll(call.closedCallCodes);
    for (const auto& [name, value] : call.fields)
        chars += name.size() + value.size();
    return chars;
}

void CallLog::record(const Call& call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(kept(call));
    m_chars += charsOf(m_calls.back());
    // The count limit is strict, while the character limit spares the newest call even if it alone
    // passes MAX_CHARS.
    while (m_calls.size() > MAX_CALLS || (m_chars > MAX_CHARS && m_calls.size() > 1)) {
        m_chars -= charsOf(m_calls.front());
        m_calls.pop_front();
    }
    rememberClosed(call.closedCallCodes);
}

void CallLog::rememberClosed(const QStringList& codes) {
    for (const QString& code : codes) {
        // m_closedIndex serves as a set that mirrors m_closed, and both must change together. A
        // repeated code keeps its first place in the order of removal.
        if (code.isEmpty() || code.size() > MAX_CODE || m_closedIndex.contains(code))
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
    m_chars = 0;
    m_closed.clear();
    m_closedIndex.clear();
}
