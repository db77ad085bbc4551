#pragma once

#include "communication/events/BackendResponse.h"

#include <QByteArray>
#include <optional>

// Turns the bytes of a backend reply into its BackendResponse: decompress (binary format), UTF-8, XML,
// then the envelope (the error attribute, exactly one body, the first message, debug).
class BackendReply {
public:
    // The response for a readable reply. For bytes that do not decompress or parse, nothing, and
    // extraInfo gains the "Erro:" and "Dados:" lines (it grows over the tries of one send).
    static std::optional<BackendResponsePtr> read(const QByteArray& raw, int dataFormat, QString& extraInfo);

    // The reply envelope as the response states it.
    static BackendResponsePtr interpret(const QDomDocument& document);

private:
    static QString failureMessage(const QDomElement& root, int code);
};
