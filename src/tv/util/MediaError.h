#pragma once

#include <QString>
#include <exception>

// The error the media conversion raises (box reader, FLV writer, converter): the only code that
// raises rather than answering with a value. Its callers stop at it and drop the piece.
class MediaError : public std::exception {
public:
    enum class Kind { Format, EndOfData };

    explicit MediaError(QString message, Kind kind = Kind::Format);

    const QString& message() const { return m_message; }
    Kind kind() const { return m_kind; }
    bool isEndOfData() const { return m_kind == Kind::EndOfData; }
    const char* what() const noexcept override { return m_utf8.constData(); }

    // A read of `count` bytes at `position` of a buffer of `length` bytes ran past its end.
    [[noreturn]] static void endOfData(qint64 position, qint64 count, qint64 length);

private:
    QString m_message;
    QByteArray m_utf8;
    Kind m_kind;
};
