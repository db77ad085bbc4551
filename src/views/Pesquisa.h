#pragma once

#include "communication/events/BackendResponse.h"
#include "components/RecordListModel.h"
#include "views/ScreenController.h"

// The producer search: a text typed in the title bar, or four blanks at once when opened with the
// data autoSearch; the results are listed like the favourites.
class Pesquisa : public ScreenController {
    Q_OBJECT
    QML_NAMED_ELEMENT(PesquisaController)
    Q_PROPERTY(RecordListModel* listagem READ listagem CONSTANT)
    Q_PROPERTY(int listagemIndex READ listagemIndex NOTIFY listagemIndexChanged)
    Q_PROPERTY(QString ti_pesquisar READ ti_pesquisar WRITE setTi_pesquisar NOTIFY ti_pesquisarChanged)
public:
    static inline const QString AUTO_SEARCH_TEXT = QStringLiteral("    ");

    explicit Pesquisa(QObject* parent = nullptr);

    RecordListModel* listagem() { return &m_listagem; }
    int listagemIndex() const { return m_listagemIndex; }
    QString ti_pesquisar() const { return m_texto; }
    void setTi_pesquisar(const QString& text);
    bool autoSearch() const;

    // The search button and the field's enter.
    Q_INVOKABLE void bu_pesquisarClicked();
    Q_INVOKABLE void listagemTapped(int row);
    // The back control and the field's back: with the keyboard up only the keyboard goes.
    Q_INVOKABLE void voltarClicked();

signals:
    void listagemIndexChanged();
    void ti_pesquisarChanged();
    // The layout gives the text field the focus (the keyboard comes up), or takes it away.
    void focusField();
    void clearFieldFocus();

protected:
    void onBuild() override;
    void onActivate() override;
    void onSwipeRight() override;

private:
    bool keyboardShowing() const;
    void refuseEmptyText();
    void hs_produtoras_send(const QString& descricao);
    void hs_produtoras_result(const RecordListPtr& list, const BackendResponsePtr& response);
    void setListagemIndex(int index);

    RecordListModel m_listagem;
    int m_listagemIndex = -1;
    QString m_texto;
};
