/*
 * Turns parameter values into texts and writes or reads them as an HTML form body. On the way out
 * fieldsOf() drops absent values and encode() joins the rest; decode() reverses the encoding but
 * gives back plain texts, since the value types are not sent. No state is kept between calls.
 */
#include "communication/BackendForm.h"

#include "communication/CompactXml.h"
#include "framework/util/DataUtil.h"

#include <QDateTime>
#include <QDomElement>
#include <QLocale>
#include <QUrl>

namespace {
QString numberText(double number) {
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

QString listText(const QVariantList& items) {
    QStringList texts;
    // An absent element keeps its line, so positions hold: 1, absent, 2 becomes "1", an empty
    // line, "2".
    for (const QVariant& item : items)
        texts.append(BackendForm::textOf(item).value_or(QString()));
    return texts.join(QLatin1Char('\n'));
}

// One part of a form, '+' for a blank and percent escapes undone.
QString decodePart(QByteArrayView part) {
    QByteArray bytes = part.toByteArray();
    // Blanks come first: after the unescaping, a real plus, sent as %2B, would be turned into a
    // blank too.
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}
} // namespace

std::optional<QString> BackendForm::textOf(const QVariant& value) {
    if (!value.isValid())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    case QMetaType::QDateTime:
        return DataUtil::formatDate(value.toDateTime().toLocalTime());
    case QMetaType::QDate:
        return DataUtil::formatDate(value.toDate().startOfDay());
    case QMetaType::QStringList:
        return value.toStringList().join(QLatin1Char('\n'));
    case QMetaType::QVariantList:
        return listText(value.toList());
    default:
        break;
    }
    // The DOM classes have no built-in type constant for the switch, and the comparison is exact:
    // a QDomElement is not matched as a QDomNode, hence a branch for each.
    if (value.metaType() == QMetaType::fromType<QDomElement>())
        return compactXml(value.value<QDomElement>());
    if (value.metaType() == QMetaType::fromType<QDomDocument>())
        return compactXml(value.value<QDomDocument>().documentElement());
    if (value.metaType() == QMetaType::fromType<QDomNode>())
        return compactXml(value.value<QDomNode>());
    return value.toString();
}

QString BackendForm::compactXml(const QDomNode& node) {
    return CompactXml::write(node);
}

BackendForm::Fields BackendForm::fieldsOf(const QVariantMap& parameters) {
    Fields fields;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        if (const std::optional<QString> text = textOf(it.value()))
            fields.append({it.key(), *text});
    return fields;
}

QByteArray BackendForm::encode(const Fields& fields) {
    QByteArray body;
    for (const Field& field : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(field.first) + '=' + QUrl::toPercentEncoding(field.second);
    }
    return body;
}

// Walks the body in place: a form of many megabytes is not copied whole into a list first.
BackendForm::Fields BackendForm::decode(const QByteArray& body) {
    Fields fields;
    const QByteArrayView all(body);
    // at may equal the size: an empty body or a trailing "&" then gives an empty piece, which is
    // skipped, and the step past end finishes the loop.
    for (qsizetype at = 0; at <= all.size();) {
        qsizetype end = all.indexOf('&', at);
        if (end < 0)
            end = all.size();
        const QByteArrayView piece = all.sliced(at, end - at);
        at = end + 1;
        if (piece.isEmpty())
            continue;
        // Only the first "=" splits: "a=b=c" is the field a with the value "b=c".
        const qsizetype equals = piece.indexOf('=');
        fields.append({decodePart(equals < 0 ? piece : piece.first(equals)),
                       equals < 0 ? QString() : decodePart(piece.sliced(equals + 1))});
    }
    return fields;
}
