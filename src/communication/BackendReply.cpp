/*
 * Turns reply bytes into a response in three steps: an XML scan against the limits, the building
 * of the tree, and the reading of the error attribute and body. read() gives nothing when the
 * bytes cannot be turned into a tree, and notes why in extraInfo; an error the backend states is a
 * readable reply and comes back as an unsuccessful response. The scan comes before the parser, so
 * that a tree past the limits is not built.
 */
#include "communication/BackendReply.h"

#include "communication/BackendCall.h"
#include "communication/BackendForm.h"
#include "communication/BackendReplyLimits.h"
#include "communication/XmlLimitScan.h"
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

XmlLimitScan::Limits BackendReply::scanLimits() {
    using L = BackendReplyLimits;
    // The values go in by position, so this list must keep the order of the fields in
    // XmlLimitScan::Limits.
    return {L::maxElementDepth,
            L::maxElements,
            L::maxAttributesPerElement,
            L::maxAttributes,
            L::maxTreeBytes,
            {L::treeBytesPerNode, L::treeBytesPerAttributeTable, L::treeBytesPerAttribute,
             L::treeBytesPerTextByte}};
}

std::optional<BackendResponsePtr> BackendReply::read(const QByteArray& raw, int dataFormat,
                                                     QString& extraInfo) {
    XmlLimitScan scan(scanLimits());
    QByteArray text = raw;
    QString failure;
    if (dataFormat == BackendCall::REQUEST_BINARY) {
        // First the XML is scanned as it inflates, keeping only its start for the extra information: a
        // reply that is not XML, or passes a limit, stops the inflation there. Only a reply that passed
        // is inflated again, whole, for its tree.
        QByteArray head;
        qint64 inflated = 0;
        const Zlib::Outcome outcome = Zlib::inflate(
            raw, BackendReplyLimits::maxInflatedBytes,
            [&](const char* data, qsizetype size) {
                // head stops growing at maxQuotedBytes: if that were 1000 and 900 were held, a
                // chunk of 300 would add 100 and later ones nothing.
                head.append(data, qMin(size, qsizetype(BackendReplyLimits::maxQuotedBytes - head.size())));
                inflated += size;
                return scan.add(data, size);
            },
            &failure);
        if (outcome == Zlib::Outcome::Failed) {
            noteFailure(failure, raw, raw.size(), extraInfo); // the reply as it came
            return std::nullopt;
        }
        if (outcome == Zlib::Outcome::Stopped || !scan.finish()) {
            // The reason is the scan's here, and inflated counts the bytes produced so far, which
            // after a stop may be less than the whole reply.
            noteFailure(scan.failure(), head, inflated, extraInfo);
            return std::nullopt;
        }
        text = Zlib::decompress(raw, &failure, BackendReplyLimits::maxInflatedBytes).value_or(QByteArray());
    } else if (!scan.add(raw.constData(), raw.size()) || !scan.finish()) {
        failure = scan.failure();
    }
    QDomDocument document;
    if (failure.isEmpty()) {
        QString message;
        int line = 0;
        int column = 0;
        // The text is decoded as UTF-8 whatever encoding the XML declaration names, and invalid
        // bytes become replacement characters instead of failing here.
        if (!document.setContent(QString::fromUtf8(text), &message, &line, &column))
            failure = QStringLiteral("XML: %1 (linha %2, coluna %3)").arg(message).arg(line).arg(column);
        else if (document.documentElement().isNull())
            failure = QStringLiteral("XML: sem elemento raiz");
    }
    if (failure.isEmpty())
        return interpret(document);
    noteFailure(failure, text, text.size(), extraInfo);
    return std::nullopt;
}

void BackendReply::noteFailure(const QString& failure, const QByteArray& data, qint64 size,
                               QString& extraInfo) {
    extraInfo += QStringLiteral("Erro:") + failure + QLatin1Char('\n');
    extraInfo += QStringLiteral("Dados:") + QString::fromUtf8(data.left(BackendReplyLimits::maxQuotedBytes));
    // size is passed apart from data because data may be just the kept start of a longer text.
    if (size > BackendReplyLimits::maxQuotedBytes)
        extraInfo += QStringLiteral("… (%1 bytes)").arg(size);
    extraInfo += QLatin1Char('\n');
}

BackendResponsePtr BackendReply::interpret(const QDomDocument& document) {
    const QDomElement root = document.documentElement();
    auto response = std::make_shared<BackendResponse>(true);
    response->setReply(document);
    // The mere presence of the error attribute means failure, so error="0" fails too; a reply
    // without it still needs a body to succeed.
    if (!root.hasAttribute(QStringLiteral("error")) && !response->body().isNull())
        return response;
    bool isNumber = false;
    int code = root.attribute(QStringLiteral("error")).trimmed().toInt(&isNumber);
    // error="-5" gives -5, while error="abc", or no error attribute and no body, gives
    // ERROR_VALIDATION.
    if (!isNumber)
        code = BackendResponse::ERROR_VALIDATION;
    response->setSuccess(false);
    response->setErrorCode(code);
    response->setError(std::make_shared<SimpleError>(failureMessage(root, code)));
    return response;
}

QString BackendReply::failureMessage(const QDomElement& root, int code) {
    QString message = root.firstChildElement(QStringLiteral("message")).text();
    // The body is added for negative codes only: with debug on, -3 gives the message, a blank line
    // and the body, while 3 gives the message alone.
    if (root.attribute(QStringLiteral("debug")) == QStringLiteral("true") && code < 0)
        message += QStringLiteral("\n\n") + bodyText(root.firstChildElement(QStringLiteral("body")));
    return message;
}
