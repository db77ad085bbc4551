#pragma once

#include "framework/async/events/AsyncEvent.h"

#include <QDomDocument>
#include <QDomElement>

// The one answer of a backend call: an AsyncEvent of type "return" with the error code, the call code
// and the reply. data() holds the reply's root element; body() is derived from it.
class BackendResponse : public AsyncEvent {
public:
    static constexpr int ERROR_BUSY = -4;
    static constexpr int ERROR_SESSION = -3;
    static constexpr int ERROR_COMMUNICATION = -2;
    static constexpr int ERROR_EXECUTION = -1;
    static constexpr int ERROR_VALIDATION = 0;

    explicit BackendResponse(bool success = true) : AsyncEvent(RETURN, success) {}

    // Meaningful when success() is false.
    int errorCode() const { return m_errorCode; }
    void setErrorCode(int code) { m_errorCode = code; }
    // The request's call code; null for the busy answer.
    QString callCode() const { return m_callCode; }
    void setCallCode(const QString& code) { m_callCode = code; }

    // The reply's body element when the root has exactly one body child; null otherwise.
    QDomElement body() const { return m_body; }
    // The reply's root element (null when there was no readable reply).
    QDomElement root() const { return m_root; }
    // Keeps the parsed document alive beside the root taken from it.
    void setReply(const QDomDocument& document);

    // data holds the reply root (a QDomElement); body is derived whenever it is set.
    void setData(const QVariant& data) override;
    std::shared_ptr<AsyncEvent> copy() const override;

protected:
    QString className() const override { return QStringLiteral("BackendResponse"); }

private:
    static QDomElement singleBody(const QDomElement& root);

    int m_errorCode = 0;
    QString m_callCode;
    QDomDocument m_document;
    QDomElement m_root;
    QDomElement m_body;
};

using BackendResponsePtr = std::shared_ptr<BackendResponse>;
Q_DECLARE_METATYPE(BackendResponsePtr)
