/*
 * Fills a piece from one of three text layouts. The two line layouts go by position through
 * lineOf, so a short text yields empty strings instead of an index out of range; the JSON layout
 * is checked whole before a field is written.
 */
#include "tv/player/canal/CanalPiece.h"

#include "framework/util/DataUtil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {
// Line `index` of text, or "" when the text has fewer lines.
QString lineOf(const QStringList& lines, int index) {
    return index < lines.size() ? lines.at(index) : QString();
}
} // namespace

void CanalPiece::setExtraData(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    m_descricao = lineOf(lines, 0);
    // NOT_SET is NaN, which is unequal even to itself, so test for it with isnan.
    m_cd_midia = lines.size() > 1 ? DataUtil::str2Num(lines.at(1), NOT_SET) : NOT_SET;
    m_erro = lineOf(lines, 2) == QLatin1String("E");
    timestamp = DataUtil::str2Num(lineOf(lines, 3), 0);
}

void CanalPiece::setExtraDataA(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    timestamp = DataUtil::str2Num(lineOf(lines, 0), 0);
    pieceTime = DataUtil::str2Num(lineOf(lines, 1), 0);
    m_descricao = lineOf(lines, 2);
}

bool CanalPiece::parsePieceInfo(const std::optional<QString>& json) {
    QJsonObject info;
    if (json && !json->isEmpty()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json->toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return false;
        info = document.object();
    }
    // Absent keys give 0 here, not NOT_SET, and so does an absent or empty text.
    timestamp = info.value(QStringLiteral("geracao")).toDouble(0);
    pieceTime = info.value(QStringLiteral("duracao")).toDouble(0);
    m_descricao = info.value(QStringLiteral("descricao")).toString();
    isHeader = info.value(QStringLiteral("isHeader")).toBool(false);
    return true;
}

std::shared_ptr<CanalPiece> CanalPiece::withoutBytes() const {
    auto copy = std::make_shared<CanalPiece>(*this);
    // QByteArray shares its data, so the copy above did not duplicate the payload.
    copy->bytes.reset();
    return copy;
}
