#pragma once

#include "framework/async/events/IErrorEvent.h"

// An error that holds the message given at construction.
class SimpleError : public IErrorEvent {
public:
    explicit SimpleError(QString message = {}) : m_message(std::move(message)) {}
    QString errorMessage() const override { return m_message; }
    // [SimpleError errorMessage="..."]
    QString toString() const override;

protected:
    virtual QString className() const { return QStringLiteral("SimpleError"); }

private:
    QString m_message;
};
