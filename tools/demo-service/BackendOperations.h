#pragma once

#include <QDomElement>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>

// One decoded backend call as an operation sees it: the action and its form fields (the protocol's own
// fields and the marker taken out).
struct OperationRequest {
    QString targetClass; // such as mobile.Conteudo
    QString action;
    QHash<QString, QString> fields;
    QString callCode;

    bool has(const QString& name) const { return fields.contains(name); }
    QString field(const QString& name) const { return fields.value(name); }
};

// What an operation answers: success, with the body it filled in, or an error reply (the error code
// and the message for the user).
struct OperationOutcome {
    bool success = true;
    int error = 0;
    QString message;

    static OperationOutcome ok() { return {}; }
    static OperationOutcome failure(int error, QString message) { return {false, error, std::move(message)}; }
};

// An operation: reads the request, fills body (an element of the reply document: make nodes with
// body.ownerDocument()) and answers its outcome. Handlers run on the server's worker threads, several
// at once: whatever state they share must be guarded.
using OperationHandler = std::function<OperationOutcome(const OperationRequest& request, QDomElement& body)>;

// The table of backend operations of the demo service: action name -> handler. Registering an action
// again replaces its handler (the content servers replace the catalogue's stand-ins of the playback
// operations).
class BackendOperations {
public:
    void add(const QString& action, OperationHandler handler);
    // The handler of action; an empty function when there is none.
    OperationHandler find(const QString& action) const;
    QStringList actions() const;

private:
    mutable std::mutex m_mutex;
    QHash<QString, OperationHandler> m_handlers;
};
