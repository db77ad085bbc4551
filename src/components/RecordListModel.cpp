/*
 * Presents a shared list of records to QML as flat rows. Role lookups go through at(), which turns
 * a missing list or a row out of range into null, and data() answers that with an empty value. The
 * list may grow outside the model, which learns of it through refresh().
 */
#include "components/RecordListModel.h"

#include "components/AppImages.h"

void RecordListModel::setList(RecordListPtr list) {
    beginResetModel();
    m_list = std::move(list);
    endResetModel();
    emit countChanged();
}

void RecordListModel::refresh() {
    // A full reset, since the model does not know how many rows were added. The pointer is passed
    // by value, so setList puts the same list back.
    setList(m_list);
}

RecordPtr RecordListModel::at(int row) const {
    if (!m_list || row < 0 || row >= m_list->size())
        return nullptr;
    return m_list->at(row);
}

int RecordListModel::indexOf(const RecordPtr& record) const {
    if (!m_list || !record)
        return -1;
    return int(m_list->indexOf(record));
}

// The order decides: a record with both cd_produtora and cd_midia is a "produtora", and one with
// neither falls through to "canal".
QString RecordListModel::kindOf(const CatalogueRecord& record) {
    if (record.has(QStringLiteral("cd_produtora")))
        return QStringLiteral("produtora");
    if (record.has(QStringLiteral("cd_midia")))
        return QStringLiteral("midia");
    return QStringLiteral("canal");
}

int RecordListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows have no children; answering count() there would make the
    // list look like a tree.
    return parent.isValid() ? 0 : count();
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
    // An invalid index has row -1, which at() rejects.
    const RecordPtr record = at(index.row());
    if (!record)
        return {};
    switch (role) {
    case DescricaoRole:
        return record->value(QStringLiteral("descricao"));
    case MensagemRole:
        return record->value(QStringLiteral("mensagem"));
    case TextoListaRole:
        return record->value(QStringLiteral("texto_lista"));
    case IconeRole:
        // The no-image text is no address: handed to the image loader it would be read as a file name.
        return record->icone.isNoImage() ? QUrl() : AppImages::at(record->icone);
    case SemImagemRole:
        return record->icone.isNoImage();
    case KindRole:
        return kindOf(*record);
    default:
        return {};
    }
}

// These names are what QML delegates bind to, so renaming one breaks them without a compile error.
QHash<int, QByteArray> RecordListModel::roleNames() const {
    return {{DescricaoRole, "descricao"}, {MensagemRole, "mensagem"}, {IconeRole, "icone"},
            {SemImagemRole, "semImagem"}, {KindRole, "kind"},         {TextoListaRole, "texto_lista"}};
}
