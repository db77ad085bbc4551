#pragma once

#include "framework/util/ImageSource.h"

#include <QDomElement>
#include <QList>
#include <QString>
#include <memory>
#include <utility>

class CatalogueRecord;
using RecordPtr = std::shared_ptr<CatalogueRecord>;
using RecordList = QList<RecordPtr>;
using RecordListPtr = std::shared_ptr<RecordList>;

// A catalogue record (producer, channel or medium, network, language): named text fields copied from a
// reply item's attributes, the row's icon, and for channels and media the item element itself. The
// fields are a short list looked through in order (a dozen at most), not a hash: lists of thousands of
// rows are kept for the life of the process, and a hash's table costs several times its few entries.
class CatalogueRecord {
public:
    // The field's text; "" when the record lacks it.
    QString value(const QString& field) const {
        const Field* found = find(field);
        return found ? found->second : QString();
    }
    void set(const QString& field, const QString& text);
    bool has(const QString& field) const { return find(field) != nullptr; }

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
    using Field = std::pair<QString, QString>;
    const Field* find(const QString& field) const;
    static RecordPtr withRoomFor(qsizetype fields);
    void copy(const QDomElement& item, const QString& field, const QString& attribute);
    void copy(const QDomElement& item, const QString& field) { copy(item, field, field); }

    QList<Field> m_fields;
};
