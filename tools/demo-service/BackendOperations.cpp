/*
 * Keeps the action table behind one mutex; find hands out a copy of the handler, so operations run
 * without holding the lock.
 */
#include "BackendOperations.h"

void BackendOperations::add(const QString& action, OperationHandler handler) {
    std::lock_guard lock(m_mutex);
    m_handlers.insert(action, std::move(handler));
}

OperationHandler BackendOperations::find(const QString& action) const {
    std::lock_guard lock(m_mutex);
    return m_handlers.value(action);
}

QStringList BackendOperations::actions() const {
    std::lock_guard lock(m_mutex);
    QStringList names = m_handlers.keys();
    // QHash gives its keys in no fixed order, so they are sorted for a stable list.
    names.sort();
    return names;
}
