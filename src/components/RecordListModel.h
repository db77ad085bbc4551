#pragma once

#include "CatalogueRecord.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// A list of catalogue records as a QML list model. It shows the very list object it is given (the
// application state keeps the same object as its cache), so rows are matched by identity.
class RecordListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen controllers")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        DescricaoRole = Qt::UserRole + 1,
        MensagemRole,
        IconeRole,
        SemImagemRole,
        KindRole,
        TextoListaRole
    };

    using QAbstractListModel::QAbstractListModel;

    // Shows list (none = an empty list on screen).
    void setList(RecordListPtr list);
    RecordListPtr list() const { return m_list; }
    void clear() { setList(nullptr); }
    // Tells the view that rows were appended to the shown list.
    void refresh();

    int count() const { return m_list ? int(m_list->size()) : 0; }
    RecordPtr at(int row) const;
    // The row holding this very record; -1 when none.
    int indexOf(const RecordPtr& record) const;

    // The row kind: "produtora" (also the producer page's summary row), "canal" or "midia".
    static QString kindOf(const CatalogueRecord& record);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    RecordListPtr m_list;
};
