#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <mutex>

// The fault settings of the demo service, switched by --faults FAULTS at start and by the admin route
// while it runs. FAULTS is a list of "name=value" items separated by ";" (a value may be percent-encoded).
// Backend faults (BackendRoute):
//   backend.delay=MS        every backend reply waits MS milliseconds first
//   backend.error=CODE      answer an error reply with this code (backend.message=TEXT, backend.debug=true)
//   backend.garbage=true    answer bytes that neither decompress nor parse
//   backend.drop=true       close the connection without a whole reply
//   backend.reply=XML       answer this reply envelope as it stands (percent-encoded in FAULTS)
//   backend.status=CODE     answer HTTP CODE (200 to 599) with an empty body
//   backend.endless=true    answer a body that never ends (chunked, sent as fast as it is taken): the
//                           start of a reply in the call's format, then blanks, until the client goes
//                           away
//   reply.ELEMENT.ATTRIBUTE=VALUE  the operation's reply as usual, with ATTRIBUTE set to VALUE on every
//                           ELEMENT of it (e.g. reply.config.maxBufferTime=1e9, reply.body.headPiece=1)
//   backend.action=NAME     the backend faults hit only this action
//   backend.times=N         the backend faults hit the next N calls only, then switch off
// Other parts (the content servers) keep their own names here, such as "<server>.<fault>".
class Faults {
public:
    // Replaces every setting with those of faultText; on malformed text nothing changes and error says why.
    bool parse(const QString& faultText, QString* error = nullptr);
    // Adds or replaces the settings of faultText, keeping the others.
    bool merge(const QString& faultText, QString* error = nullptr);
    void set(const QString& name, const QString& value);
    void clear();

    QString value(const QString& name) const;
    bool isOn(const QString& name) const; // "true", "1", "yes" or "on"
    double number(const QString& name, double defaultValue = 0) const;
    // The settings whose names start with prefix, as (name without the prefix, value), names in order.
    QList<QPair<QString, QString>> startingWith(const QString& prefix) const;
    // The settings as FAULTS text, names in order.
    QString text() const;

    // For a fault limited by "<prefix>.times": whether the next use still falls within it (and counts
    // it). Without a limit, always true.
    bool takeUse(const QString& prefix);

private:
    static bool read(const QString& faultText, QHash<QString, QString>& into, QString* error);

    mutable std::mutex m_mutex;
    QHash<QString, QString> m_values;
};
