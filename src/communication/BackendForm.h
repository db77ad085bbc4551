#pragma once

#include <QByteArray>
#include <QDomNode>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

// Form fields of a backend request: how parameter values become texts, and the HTML form encoding
// (name=value joined by "&", percent-encoded UTF-8) in both directions.
class BackendForm {
public:
    using Field = QPair<QString, QString>;
    using Fields = QList<Field>;

    // A parameter value as the text sent; nothing for an absent value (an invalid QVariant).
    static std::optional<QString> textOf(const QVariant& value);
    // The fields of every present parameter, by name.
    static Fields fieldsOf(const QVariantMap& parameters);
    static QByteArray encode(const Fields& fields);
    // A node as XML text with no indentation added.
    static QString compactXml(const QDomNode& node);
    // Reads a form body ("+" is a blank, as browsers send it); a piece without "=" is a field with an
    // empty value.
    static Fields decode(const QByteArray& body);
};
