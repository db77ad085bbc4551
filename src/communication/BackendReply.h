#pragma once

#include "communication/XmlLimitScan.h"
#include "communication/events/BackendResponse.h"

#include <QByteArray>
#include <optional>

// Turns the bytes of a backend reply into its BackendResponse: decompress (binary format), UTF-8, XML,
// then the envelope (the error attribute, exactly one body, the first message, debug). Nothing past the
// limits of BackendReplyLimits is inflated, parsed or built.
class BackendReply {
public:
    // The response for a readable reply. For bytes that do not decompress or parse, or pass a limit,
    // nothing, and extraInfo gains the "Erro:" and "Dados:" lines (it grows over the tries of one send).
    static std::optional<BackendResponsePtr> read(const QByteArray& raw, int dataFormat, QString& extraInfo);

    // The limits a reply's XML is scanned within (BackendReplyLimits).
    static XmlLimitScan::Limits scanLimits();

    // The reply envelope as the response states it.
    static BackendResponsePtr interpret(const QDomDocument& document);

    // Adds the "Erro:" line with failure and the "Dados:" line with the start of data (size bytes in
    // all).
    static void noteFailure(const QString& failure, const QByteArray& data, qint64 size, QString& extraInfo);

private:
    static QString failureMessage(const QDomElement& root, int code);
};
