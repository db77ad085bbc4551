#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// zlib streams (RFC 1950), as the backend protocol sends them: no length prefix.
class Zlib {
public:
    static QByteArray compress(const QByteArray& bytes);
    // The inflated bytes, or nothing (with the reason in error) when the data is not one whole stream
    // or inflates past maxSize bytes (0 = no limit).
    static std::optional<QByteArray> decompress(const QByteArray& bytes, QString* error = nullptr,
                                                qsizetype maxSize = 0);

    // Inflates piece by piece, handing each piece to take as it comes out, so that nothing has to hold
    // the whole output; take answers whether to go on.
    using Sink = std::function<bool(const char* data, qsizetype size)>;
    enum class Outcome { Complete, Stopped, Failed };
    // Complete: the whole stream went to take. Stopped: take asked to stop. Failed (with the reason in
    // error): not one whole stream, or more than maxSize bytes out (0 = no limit); nothing past
    // maxSize reaches take.
    static Outcome inflate(const QByteArray& bytes, qsizetype maxSize, const Sink& take,
                           QString* error = nullptr);
};
