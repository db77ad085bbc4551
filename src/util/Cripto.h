#pragma once

#include <QByteArray>
#include <QString>

// The MD5 digest in which the login password is stored and sent (RFC 1321, our own implementation).
class Cripto {
public:
    // MD5 of the text as 32 lower-case hexadecimal digits, after CRLF -> LF, with every 16-bit unit
    // encoded on its own (a character outside the basic plane gives two three-byte sequences).
    QString wmd5(const QString& text) const;

    // The text's bytes as wmd5 digests them.
    static QByteArray encodeUnits(const QString& text);
    // MD5 of raw bytes, 16 bytes.
    static QByteArray md5(const QByteArray& bytes);
};
