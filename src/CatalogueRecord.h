#pragma once

#include "framework/util/ImageSource.h"

#include <QDomElement>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>

class CatalogueRecord;
using RecordPtr = std::shared_ptr<CatalogueRecord>;
using RecordList = QList<RecordPtr>;
using RecordListPtr = std::shared_ptr<RecordList>;

// A catalogue record (producer, channel or medium, network, language): named text fields copied from a
// reply item's attributes, the row's icon, and for channels and media the item element itself.
class CatalogueRecord {
public:
    // The field's text; "" when the record lacks it.
    QString value(const QString& field) const { return m_fields.value(field); }
    void set(const QString& field, const QString& text) { m_fields.insert(field, text); }
    bool has(const QString& field) const { return m_fields.contains(field); }

    // A channel when cd_canal is not empty; a medium otherwise.
    bool isCanal() const { return !value(QStringLiteral("cd_canal")).isEmpty(); }

    ImageSource icone;
    QDomElement xml;                 // the reply item, for channels and media
    RecordListPtr lista_canal_midia; // a producer's page rows, once loaded

    // Builders from one reply item element.
    static RecordPtr produtora(const QDomElement& item);
    static RecordPtr canal(const QDomElement& item);
    static RecordPtr midia(const QDomElement& item);
    static RecordPtr rede(const QDomElement& item);
    static RecordPtr idioma(const QDomElement& item);

private:
    void copy(const QDomElement& item, const QString& field, const QString& attribute);
    void copy(const QDomElement& item, const QString& field) { copy(item, field, field); }

    QHash<QString, QString> m_fields;
};
