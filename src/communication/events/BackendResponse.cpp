/*
 * Keeps a reply's root and body in step with its data: setReply stores the document, then goes
 * through setData, which derives both elements anew and clears them when the data holds no
 * QDomElement.
 */
#include "communication/events/BackendResponse.h"

QDomElement BackendResponse::singleBody(const QDomElement& root) {
    QDomElement found;
    for (QDomElement child = root.firstChildElement(QStringLiteral("body")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("body"))) {
        // With two body children the search gives up: the result is null, not the first one.
        if (!found.isNull())
            return QDomElement();
        found = child;
    }
    return found;
}

void BackendResponse::setReply(const QDomDocument& document) {
    m_document = document;
    setData(QVariant::fromValue(document.documentElement()));
}

void BackendResponse::setData(const QVariant& data) {
    AsyncEvent::setData(data);
    m_root = data.canConvert<QDomElement>() ? data.value<QDomElement>() : QDomElement();
    m_body = m_root.isNull() ? QDomElement() : singleBody(m_root);
}

std::shared_ptr<AsyncEvent> BackendResponse::copy() const {
    auto response = std::make_shared<BackendResponse>(success());
    response->setType(type());
    response->m_document = m_document;
    // QDom handles share their nodes, so the copy's root and body point into the same tree.
    response->setData(data());
    response->setError(error());
    response->m_errorCode = m_errorCode;
    return response;
}
