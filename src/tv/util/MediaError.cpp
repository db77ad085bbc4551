/*
 * Keeps the message also as UTF-8, which needs m_message declared first, so that what() can return
 * a lasting pointer.
 */
#include "tv/util/MediaError.h"

MediaError::MediaError(QString message, Kind kind)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8()), m_kind(kind) {}

void MediaError::endOfData(qint64 position, qint64 count, qint64 length) {
    throw MediaError(QStringLiteral("End of data: %1 bytes at %2 of %3").arg(count).arg(position).arg(length),
                     Kind::EndOfData);
}
