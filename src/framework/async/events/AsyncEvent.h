#pragma once

#include "framework/async/events/IErrorEvent.h"

#include <QVariant>
#include <limits>

class AsyncReturn;

// The answer of an asynchronous operation: a final "return" or a "progress" report. A failed event is
// itself an error value, so it can stand as the error of another answer.
class AsyncEvent : public IErrorEvent {
public:
    static inline const QString RETURN = QStringLiteral("return");
    static inline const QString PROGRESS = QStringLiteral("progress");

    explicit AsyncEvent(QString type = RETURN, bool success = true) : m_type(std::move(type)), m_success(success) {}
    ~AsyncEvent() override = default;

    QString type() const { return m_type; }
    void setType(const QString& type) { m_type = type; }
    bool success() const { return m_success; }
    void setSuccess(bool success) { m_success = success; }
    ErrorPtr error() const { return m_error; }
    void setError(ErrorPtr error) { m_error = std::move(error); }
    // The AsyncReturn that delivered the event; valid while it is being delivered.
    const AsyncReturn* asyncReturn() const { return m_asyncReturn; }
    void setAsyncReturn(const AsyncReturn* r) { m_asyncReturn = r; }
    QString status() const { return m_status; }
    void setStatus(const QString& status) { m_status = status; }
    double percent() const { return m_percent; }
    void setPercent(double percent) { m_percent = percent; }
    QVariant data() const { return m_data; }
    // Derived events may act on the data when it is set.
    virtual void setData(const QVariant& data) { m_data = data; }

    // "" on success; else the error's message, or "Erro desconhecido" without an error.
    QString errorMessage() const override;
    QString toString() const override;
    virtual std::shared_ptr<AsyncEvent> copy() const;

protected:
    virtual QString className() const { return QStringLiteral("AsyncEvent"); }
    void copyInto(AsyncEvent& target) const;
    static QString describe(const QVariant& value);

private:
    QString m_type;
    bool m_success;
    ErrorPtr m_error;
    const AsyncReturn* m_asyncReturn = nullptr;
    QString m_status;
    double m_percent = std::numeric_limits<double>::quiet_NaN();
    QVariant m_data;
};

using AsyncEventPtr = std::shared_ptr<AsyncEvent>;
Q_DECLARE_METATYPE(AsyncEventPtr)
