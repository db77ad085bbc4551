/*
 * Formats an error's diagnostic text, taking its label from the overridable className.
 */
#include "framework/async/events/SimpleError.h"

QString SimpleError::toString() const {
    return QStringLiteral("[%1 errorMessage=\"%2\"]").arg(className(), m_message);
}
