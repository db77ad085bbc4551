#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// zlib streams (RFC 1950), as the backend protocol sends them: no length prefix.
class Zlib {
public:
    static QByteArray compress(const QByteArray& bytes);
    // The inflated bytes, or nothing (with the reason in error) when the data is not one whole stream
    // or inflates past maxSize bytes (0 = no limit).
    static std::optional<QByteArray> decompress(const QByteArray& bytes, QString* error = nullptr,
                                                qsizetype maxSize = 0);
};
