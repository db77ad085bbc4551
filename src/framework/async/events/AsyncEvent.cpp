/*
 * Gives an event its readable forms and its copies. Events can nest, as data or as an error, and
 * both the message and the text descend into the inner event.
 */
#include "framework/async/events/AsyncEvent.h"

#include <cmath>

QString AsyncEvent::errorMessage() const {
    if (m_success)
        return QString();
    // When the error is itself a failed event, this call repeats there, so the innermost message
    // comes out.
    if (m_error)
        return m_error->errorMessage();
    return QStringLiteral("Erro desconhecido");
}

QString AsyncEvent::describe(const QVariant& value) {
    if (!value.isValid())
        return QStringLiteral("null");
    if (value.canConvert<AsyncEventPtr>()) {
        const auto inner = value.value<AsyncEventPtr>();
        if (inner)
            return inner->toString();
    }
    return value.toString();
}

QString AsyncEvent::toString() const {
    const QString name = className();
    // Tested before success, which a progress report's text leaves out.
    if (m_type == PROGRESS)
        return QStringLiteral("[%1 type=\"%2\" status=\"%3\" percent=%4 data=%5]")
            .arg(name, m_type, m_status, std::isnan(m_percent) ? QStringLiteral("NaN") : QString::number(m_percent),
                 describe(m_data));
    if (m_success)
        return QStringLiteral("[%1 type=\"%2\" success=true data=%3]").arg(name, m_type, describe(m_data));
    return QStringLiteral("[%1 type=\"%2\" success=false error=%3]")
        .arg(name, m_type, m_error ? m_error->toString() : QStringLiteral("null"));
}

void AsyncEvent::copyInto(AsyncEvent& target) const {
    target.m_type = m_type;
    target.m_success = m_success;
    // Goes through the virtual setter, so that a derived target can act on the data; type and
    // success are already in place by then, the error is not.
    target.setData(m_data);
    target.m_error = m_error;
    target.m_asyncReturn = m_asyncReturn;
    target.m_status = m_status;
    target.m_percent = m_percent;
}

std::shared_ptr<AsyncEvent> AsyncEvent::copy() const {
    // Makes a plain AsyncEvent, so a derived class has to override this to keep its own type. The
    // copy shares the error object with the original.
    auto event = std::make_shared<AsyncEvent>();
    copyInto(*event);
    return event;
}
