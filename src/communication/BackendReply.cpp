#include "communication/BackendReply.h"

#include "communication/BackendCall.h"
#include "communication/BackendForm.h"
#include "communication/Zlib.h"
#include "framework/async/events/SimpleError.h"

namespace {
// The body's text: its markup when it holds elements, its plain text otherwise.
QString bodyText(const QDomElement& body) {
    if (body.isNull())
        return QString();
    return body.firstChildElement().isNull() ? body.text() : BackendForm::compactXml(body);
}
} // namespace

std::optional<BackendResponsePtr> BackendReply::read(const QByteArray& raw, int dataFormat,
                                                     QString& extraInfo) {
    QByteArray bytes = raw;
    QString failure;
    if (dataFormat == BackendCall::REQUEST_BINARY) {
        if (std::optional<QByteArray> inflated = Zlib::decompress(raw, &failure))
            bytes = *inflated;
    }
    QDomDocument document;
    if (failure.isEmpty()) {
        QString message;
        int line = 0;
        int column = 0;
        if (!document.setContent(QString::fromUtf8(bytes), &message, &line, &column))
            failure = QStringLiteral("XML: %1 (linha %2, coluna %3)").arg(message).arg(line).arg(column);
        else if (document.documentElement().isNull())
            failure = QStringLiteral("XML: sem elemento raiz");
    }
    if (failure.isEmpty())
        return interpret(document);
    extraInfo += QStringLiteral("Erro:") + failure + QLatin1Char('\n');
    extraInfo += QStringLiteral("Dados:") + QString::fromUtf8(bytes) + QLatin1Char('\n');
    return std::nullopt;
}

BackendResponsePtr BackendReply::interpret(const QDomDocument& document) {
    const QDomElement root = document.documentElement();
    auto response = std::make_shared<BackendResponse>(true);
    response->setReply(document);
    if (!root.hasAttribute(QStringLiteral("error")) && !response->body().isNull())
        return response;
    bool isNumber = false;
    int code = root.attribute(QStringLiteral("error")).trimmed().toInt(&isNumber);
    if (!isNumber)
        code = BackendResponse::ERROR_VALIDATION;
    response->setSuccess(false);
    response->setErrorCode(code);
    response->setError(std::make_shared<SimpleError>(failureMessage(root, code)));
    return response;
}

QString BackendReply::failureMessage(const QDomElement& root, int code) {
    QString message = root.firstChildElement(QStringLiteral("message")).text();
    if (root.attribute(QStringLiteral("debug")) == QStringLiteral("true") && code < 0)
        message += QStringLiteral("\n\n") + bodyText(root.firstChildElement(QStringLiteral("body")));
    return message;
}
