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
// have reported. Everything is bounded, so the memory stays flat whatever the calls hold: a long text
// is kept cut (with the length it had), a call keeps its first fields and codes only, and the oldest
// calls go once the kept texts pass a total. Password digests and access codes are kept hidden unless
// the service was started to show them.
class CallLog {
public:
    static constexpr std::size_t MAX_CALLS = 100;
    static constexpr std::size_t MAX_CLOSED = 4096;
    static constexpr qsizetype MAX_TEXT = 1024;             // characters kept of one name, value or header
    static constexpr qsizetype MAX_FIELDS = 64;             // fields (and closed codes) kept of one call
    static constexpr qsizetype MAX_CODE = 64;               // a longer text is no call code of a client
    static constexpr qsizetype MAX_CHARS = 2 * 1024 * 1024; // kept characters (2 bytes each) of all calls
    static inline const QString HIDDEN = QStringLiteral("[hidden]");

    struct Call {
        int format = 1;
        QString targetClass, action, timeout, callCode;
        QStringList closedCallCodes;
        QList<QPair<QString, QString>> fields; // as sent, marker included
    };

    // Whether password digests and access codes are kept as sent (for the tests that check them).
    void setShowSecrets(bool show);
    void record(const Call& call);
    // The last calls, oldest first, and the registry of closed codes.
    QJsonArray calls() const;
    QStringList closedCodes() const;
    void clear();

    // text as kept: whole up to MAX_TEXT characters, else its start and a note of its length.
    static QString cut(const QString& text);

private:
    Call kept(const Call& call) const;
    static qsizetype charsOf(const Call& call);
    void rememberClosed(const QStringList& codes);

    mutable std::mutex m_mutex;
    bool m_showSecrets = false;
    std::deque<Call> m_calls;
    qsizetype m_chars = 0;
    std::deque<QString> m_closed;
    QHash<QString, int> m_closedIndex;
};
